#include "file_store.h"

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvo::db {

namespace {

// The file a name stands for: a link is followed, so that the user's link stays a link.
std::string TargetOf(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Writes bytes to a new file beside path, flushed to the disk; 0 and its name, or the errno.
int WriteBeside(const std::string& path, std::string_view bytes, const struct stat* like, std::string& temp) {
  std::string pattern = path + ".XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return errno;
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = like != nullptr ? (like->st_mode & 07777) : (0666 & ~mask);
  int error = ::fchmod(fd, mode) == 0 ? 0 : errno;
  if (error == 0 && like != nullptr && (like->st_uid != ::geteuid() || like->st_gid != ::getegid())) {
    (void)!::fchown(fd, like->st_uid, like->st_gid);  // only root may; the content matters more
  }
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(pattern.c_str());
    return error;
  }
  temp = pattern;
  return 0;
}

int RenameOver(const std::string& temp, const std::string& path) {
  if (::rename(temp.c_str(), path.c_str()) == 0) return 0;
  int error = errno;
  ::unlink(temp.c_str());
  return error;
}

void SyncDirectory(const std::string& path) {
  int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the renames are done; a directory that cannot be synced loses nothing more
  ::close(fd);
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;  // a FIFO or a device is no event file
  bytes.clear();
  char buffer[16384];
  while (error == 0) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return error;
}

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int ReplaceFile(const std::string& path, std::string_view bytes, const std::string* backup) {
  std::string target = TargetOf(path);
  struct stat old_stat;
  bool existed = ::stat(target.c_str(), &old_stat) == 0;
  std::string new_temp;
  if (int error = WriteBeside(target, bytes, existed ? &old_stat : nullptr, new_temp); error != 0) return error;
  if (backup != nullptr) {
    std::string backup_temp;
    int error = WriteBeside(target + ".bak", *backup, existed ? &old_stat : nullptr, backup_temp);
    if (error == 0) error = RenameOver(backup_temp, target + ".bak");
    if (error != 0) {
      ::unlink(new_temp.c_str());
      return error;
    }
  }
  if (int error = RenameOver(new_temp, target); error != 0) return error;
  SyncDirectory(target);
  return 0;
}

int WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace kalvo::db
