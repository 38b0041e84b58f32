# `make uninstall`: removes what `make install` put in under the same prefix and DESTDIR, by the
# manifest the install left beside the database (cmake/InstallManifest.cmake), and never a file of
# the user's: one that differs from what was installed, or one the install did not put there (the
# personal file, the run-once marker, a backup), each named as kept.
#   cmake [-D KALVO_PREFIX=DIR] [-D KALVO_BUILD_DIR=build] -P cmake/Uninstall.cmake
# Without KALVO_PREFIX the prefix is the build tree's, and /usr/local without one; DESTDIR is read
# from the environment, as the install reads it.

cmake_policy(VERSION 3.25)
include("${CMAKE_CURRENT_LIST_DIR}/ManifestEntry.cmake")

set(prefix "${KALVO_PREFIX}")
set(data_dir "share")
if(KALVO_BUILD_DIR AND EXISTS "${KALVO_BUILD_DIR}/CMakeCache.txt")
  file(STRINGS "${KALVO_BUILD_DIR}/CMakeCache.txt" cached REGEX "^CMAKE_INSTALL_(PREFIX|DATADIR):[A-Z]*=")
  foreach(entry IN LISTS cached)
    if(entry MATCHES "^CMAKE_INSTALL_PREFIX:[A-Z]*=(.*)$" AND prefix STREQUAL "")
      set(prefix "${CMAKE_MATCH_1}")
    elseif(entry MATCHES "^CMAKE_INSTALL_DATADIR:[A-Z]*=(.+)$")
      set(data_dir "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endif()
if(prefix STREQUAL "")
  set(prefix "/usr/local")
endif()
get_filename_component(prefix "${prefix}" ABSOLUTE)
if(NOT IS_ABSOLUTE "${data_dir}")
  set(data_dir "${prefix}/${data_dir}")
endif()
set(data_dir "$ENV{DESTDIR}${data_dir}/kalvo")
set(manifest "${data_dir}/install_manifest.txt")
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "Nothing to uninstall: no ${manifest}. make install writes it there; "
    "give make uninstall the PREFIX and DESTDIR of the install.")
endif()

file(STRINGS "${manifest}" lines)
set(kept "")
set(made_dirs "")
foreach(line IN LISTS lines)
  kalvo_manifest_entry("${line}" kind what path)
  if(kind STREQUAL "dir")
    list(APPEND made_dirs "$ENV{DESTDIR}${what}")
    continue()
  elseif(NOT kind)
    continue()
  endif()
  set(path "$ENV{DESTDIR}${path}")
  if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
    continue()  # removed already
  endif()
  kalvo_entry_holds(same "${kind}" "${what}" "${path}")
  if(same)
    message(STATUS "Removing: ${path}")
    file(REMOVE "${path}")
  else()
    message(STATUS "Kept: ${path} (made or changed after the install)")
    list(APPEND kept "${path}")
  endif()
endforeach()
file(REMOVE "${manifest}")

# What is left beside the database is the user's: made there, or changed, after the install.
file(GLOB left LIST_DIRECTORIES true "${data_dir}/*" "${data_dir}/.*")
list(SORT left)
foreach(path IN LISTS left)
  if(NOT path IN_LIST kept)
    message(STATUS "Kept: ${path} (made or changed after the install)")
  endif()
endforeach()

# The directories the install made, each once it is empty, a directory before the one that holds it.
list(REMOVE_DUPLICATES made_dirs)
list(SORT made_dirs ORDER DESCENDING)
foreach(dir IN LISTS made_dirs)
  file(GLOB inside LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(IS_DIRECTORY "${dir}" AND NOT IS_SYMLINK "${dir}" AND inside STREQUAL "")
    file(REMOVE_RECURSE "${dir}")  # empty
  endif()
endforeach()
if(IS_DIRECTORY "${data_dir}" AND left)
  message(STATUS "Kept: ${data_dir}, which holds the files named above")
endif()
