#pragma once
// The current directory: saved at start, changed, and restored exactly.
#include <string>

namespace kalvo::system {

// Where the run started. An open handle restores it whatever the length of its path, even when
// the path has been renamed meanwhile; the path is kept for the case that no handle could be had.
struct SavedDirectory {
  int Handle = -1;
  std::string Path;
};

// Saves the current directory.
SavedDirectory SaveCurrentDirectory();
// Changes the current directory; 0 or the errno of the failed change.
int ChangeDirectory(const std::string& path);
// Returns to a saved directory; 0 or the errno of the failed change.
int RestoreDirectory(const SavedDirectory& saved);
// Whether a directory entry of this name exists: any file, a link that leads nowhere too.
bool PathExists(const std::string& path);
// Whether the path leads to a directory.
bool IsDirectory(const std::string& path);
// Whether the path leads to a directory that the running user may enter.
bool CanEnterDirectory(const std::string& path);

}  // namespace kalvo::system
