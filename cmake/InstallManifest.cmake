# Runs at install time, twice: first (KALVO_MANIFEST_STAGE "start") before anything is installed,
# to note the directories that are not there yet; last ("finish") to write what this install put in
# place into the installed tree itself, beside the database, where `make uninstall` finds it with
# the same PREFIX and DESTDIR even after the build tree is gone (cmake/Uninstall.cmake reads it).
# Each file is kept with its SHA-256 and each link with its target: what differs at uninstall time
# was changed by its user, and stays.
# Given: KALVO_MANIFEST_STAGE; for "start" KALVO_INSTALL_DIRS (relative to the prefix, or absolute);
# for "finish" KALVO_DATA_DIR (the same) and the installer's CMAKE_INSTALL_MANIFEST_FILES.

cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/ManifestEntry.cmake")

function(kalvo_full_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

if(KALVO_MANIFEST_STAGE STREQUAL "start")
  # Every directory on the way to a destination that this install is about to make, outermost first.
  set(KALVO_MADE_DIRS "")
  foreach(dir IN LISTS KALVO_INSTALL_DIRS)
    kalvo_full_path(path "${dir}")
    set(missing "")
    while(NOT path STREQUAL "/" AND NOT path STREQUAL "" AND NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
      list(PREPEND missing "${path}")
      get_filename_component(path "${path}" DIRECTORY)
    endwhile()
    list(APPEND KALVO_MADE_DIRS ${missing})
  endforeach()
  list(REMOVE_DUPLICATES KALVO_MADE_DIRS)
  return()
endif()

kalvo_full_path(data_dir "${KALVO_DATA_DIR}")
set(manifest "$ENV{DESTDIR}${data_dir}/install_manifest.txt")
set(lines "")
set(listed "")
string(LENGTH "$ENV{DESTDIR}" cut)
foreach(path IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  # The installer lists a file without DESTDIR; an entry with it is taken the same way.
  string(SUBSTRING "${path}" 0 ${cut} start)
  if(cut GREATER 0 AND start STREQUAL "$ENV{DESTDIR}")
    string(SUBSTRING "${path}" ${cut} -1 path)
  endif()
  set(installed "$ENV{DESTDIR}${path}")
  if(path IN_LIST listed)
    continue()
  endif()
  list(APPEND listed "${path}")
  if(IS_SYMLINK "${installed}")
    file(READ_SYMLINK "${installed}" target)
    string(APPEND lines "link\t${target}\t${path}\n")
  else()
    file(SHA256 "${installed}" sum)
    string(APPEND lines "file\t${sum}\t${path}\n")
  endif()
endforeach()

# A reinstall leaves in place what is there already (KALVO.OWN): an entry of the last install whose
# file is still as that install left it stays listed, and so do the directories that install made.
if(EXISTS "${manifest}")
  file(STRINGS "${manifest}" old_lines)
  foreach(line IN LISTS old_lines)
    kalvo_manifest_entry("${line}" kind what path)
    if(kind STREQUAL "dir")
      list(APPEND KALVO_MADE_DIRS "${what}")
    elseif(kind AND NOT path IN_LIST listed)
      kalvo_entry_holds(still "${kind}" "${what}" "$ENV{DESTDIR}${path}")
      if(still)
        list(APPEND listed "${path}")
        string(APPEND lines "${line}\n")
      endif()
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES KALVO_MADE_DIRS)
foreach(dir IN LISTS KALVO_MADE_DIRS)
  string(APPEND lines "dir\t${dir}\n")
endforeach()

message(STATUS "Installing: ${manifest} (what make uninstall removes)")
file(WRITE "${manifest}"
  "# What `make install` put here, for `make uninstall`: files with their SHA-256, links with their\n"
  "# targets, and the directories it made. A file that differs from its line is kept.\n"
  "${lines}")
file(CHMOD "${manifest}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${data_dir}/install_manifest.txt")  # as the installer lists, without DESTDIR
