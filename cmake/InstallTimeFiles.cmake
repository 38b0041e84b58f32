# Runs at install time, for the files that depend on where they land or on what is there already:
# `cmake --install --prefix` may name another prefix than the tree was configured for, and a
# reinstall or an upgrade must never replace a file that its user made or changed.
# Given: KALVO_SOURCE_DIR, KALVO_MANUAL_PAGES (relative to it), KALVO_MANUAL_DIR and KALVO_DATA_DIR
# (relative to the prefix, or absolute).
foreach(dir_var KALVO_MANUAL_DIR KALVO_DATA_DIR)
  if(IS_ABSOLUTE "${${dir_var}}")
    set(${dir_var}_FULL "${${dir_var}}")
  else()
    set(${dir_var}_FULL "${CMAKE_INSTALL_PREFIX}/${${dir_var}}")
  endif()
endforeach()

# The personal file, only where there is none: the one there is the user's own. The sample itself
# is installed as KALVO.OWN.sample, which kalvo-db init copies.
set(own "$ENV{DESTDIR}${KALVO_DATA_DIR_FULL}/KALVO.OWN")
if(EXISTS "${own}" OR IS_SYMLINK "${own}")
  message(STATUS "Kept: ${own} (the sample is KALVO.OWN.sample beside it)")
else()
  file(INSTALL DESTINATION "${KALVO_DATA_DIR_FULL}" TYPE FILE FILES "${KALVO_SOURCE_DIR}/data/KALVO.OWN")
endif()

# The manual pages name the data directory of this prefix; they are written for /usr/local.
# In roff a backslash starts an escape and a plain '-' may be set as a hyphen.
string(REPLACE "\\" "\\e" roff_data_dir "${KALVO_DATA_DIR_FULL}")
string(REPLACE "-" "\\-" roff_data_dir "${roff_data_dir}")
foreach(page IN LISTS KALVO_MANUAL_PAGES)
  get_filename_component(name "${page}" NAME)
  file(READ "${KALVO_SOURCE_DIR}/${page}" text)
  string(REPLACE "/usr/local/share/kalvo" "${roff_data_dir}" text "${text}")
  set(destination "$ENV{DESTDIR}${KALVO_MANUAL_DIR_FULL}/man1/${name}")
  message(STATUS "Installing: ${destination}")
  file(WRITE "${destination}" "${text}")
  file(CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${KALVO_MANUAL_DIR_FULL}/man1/${name}")  # as the installer lists, without DESTDIR
endforeach()
