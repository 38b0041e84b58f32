# A line of the install manifest, which cmake/InstallManifest.cmake writes and cmake/Uninstall.cmake
# reads: "file<TAB>SHA-256<TAB>path", "link<TAB>target<TAB>path" or "dir<TAB>path", each path
# without DESTDIR.

# Splits a line into its kind, what it holds (the checksum, the target, or the directory's path)
# and the path of a file or link; the kind is empty for a line that is none of them.
function(kalvo_manifest_entry line kind_var what_var path_var)
  if(line MATCHES "^(file|link|dir)\t([^\t]*)\t?(.*)$")
    set(${kind_var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    set(${what_var} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    set(${path_var} "${CMAKE_MATCH_3}" PARENT_SCOPE)
  else()
    set(${kind_var} "" PARENT_SCOPE)
  endif()
endfunction()

# Whether what is at installed now is still what an entry of that kind says: a file with the same
# bytes, or a link to the same target.
function(kalvo_entry_holds out_var kind what installed)
  set(holds FALSE)
  if(kind STREQUAL "link" AND IS_SYMLINK "${installed}")
    file(READ_SYMLINK "${installed}" target)
    if(target STREQUAL what)
      set(holds TRUE)
    endif()
  elseif(kind STREQUAL "file" AND EXISTS "${installed}" AND NOT IS_SYMLINK "${installed}" AND NOT IS_DIRECTORY "${installed}")
    file(SHA256 "${installed}" sum)
    if(sum STREQUAL what)
      set(holds TRUE)
    endif()
  endif()
  set(${out_var} ${holds} PARENT_SCOPE)
endfunction()
