/*
 * Wraps the POSIX directory calls so that a failed change comes back as its errno and a failed
 * lookup as false; the way back uses the saved handle first and the path only without one.
 */
#include "system/directories.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace kalvo::system {

SavedDirectory SaveCurrentDirectory() {
  SavedDirectory saved;
  saved.Handle = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (saved.Handle < 0) {
    // A directory that may be entered but not read (mode 711) gives no handle; its path still does.
    char path[PATH_MAX];
    // When this fails too, Path stays empty and RestoreDirectory answers ENOENT without trying a
    // change.
    if (::getcwd(path, sizeof path) != nullptr) saved.Path = path;
  }
  return saved;
}

int ChangeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : errno; }

int RestoreDirectory(const SavedDirectory& saved) {
  if (saved.Handle >= 0) return ::fchdir(saved.Handle) == 0 ? 0 : errno;
  if (saved.Path.empty()) return ENOENT;
  return ChangeDirectory(saved.Path);
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// X_OK alone would also accept an executable file, hence the directory test; on a directory it
// means search permission.
bool CanEnterDirectory(const std::string& path) { return IsDirectory(path) && ::access(path.c_str(), X_OK) == 0; }

}  // namespace kalvo::system
