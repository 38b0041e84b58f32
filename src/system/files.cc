#include "system/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "system/links.h"

namespace kalvo::system {

namespace {

int AccessFlags(std::uint8_t mode, int& flags) {
  switch (mode & kAccessBits) {
    case kModeRead: flags = O_RDONLY; return 0;
    case kModeWrite: flags = O_WRONLY; return 0;
    case kModeReadWrite: flags = O_RDWR; return 0;
    default: return EINVAL;
  }
}

// The file a name stands for before it is opened for writing: a link is followed only by the one
// rule of links (system/links), and the file at its end must be a regular file, never a device, a
// FIFO or a directory. 0 and that file's identity, or the errno.
int CheckBeforeWrite(const std::string& name, struct stat& target) {
  LinkEnd end = FollowOwnLinks(name);
  switch (end.Stop) {
    case LinkStop::End: break;
    case LinkStop::OthersLink: return EACCES;
    case LinkStop::TooManyLinks: return ELOOP;
    case LinkStop::Unreadable: return end.Error;
  }
  if (::stat(name.c_str(), &target) != 0) return errno;
  if (S_ISDIR(target.st_mode)) return EISDIR;
  if (!S_ISREG(target.st_mode)) return EACCES;
  return 0;
}

// Opens the name and keeps the descriptor only for a regular file (a directory or a device under
// an event file's name is no event file, and a FIFO would block the run; O_NONBLOCK lets the open
// itself return at once), one with a write bit when it is to be written, and the very file looked
// at before when there was a look (`before`), not one put in its place meanwhile.
int OpenRegular(const std::string& name, int flags, bool wants_write, const struct stat* before, int& fd) {
  int opened = ::open(name.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (opened < 0) return errno;
  struct stat st;
  int error = 0;
  if (::fstat(opened, &st) != 0) {
    error = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(st.st_mode) || (wants_write && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)) {
    error = EACCES;
  } else if (before != nullptr && (st.st_dev != before->st_dev || st.st_ino != before->st_ino)) {
    error = EACCES;
  }
  if (error != 0) {
    ::close(opened);
    return error;
  }
  ::fcntl(opened, F_SETFL, flags);  // the status flags as opened, less O_NONBLOCK
  fd = opened;
  return 0;
}

int OpenChecked(const std::string& name, int flags, bool wants_write, int& fd) {
  struct stat before = {};
  bool looked = wants_write;
  if (looked) {
    int error = CheckBeforeWrite(name, before);
    if (error == ENOENT && (flags & O_CREAT) != 0) {
      looked = false;  // a file to be made: nothing there yet to look at
    } else if (error != 0) {
      return error;
    }
  }
  int error = OpenRegular(name, flags, wants_write, looked ? &before : nullptr, fd);
  // Linux refuses write access to a running program (ETXTBSY) after its permission checks have
  // passed: such a file is writable in every sense the program cares about. The look before
  // holds for the second open, which must find the same file.
  if (error == ETXTBSY && (flags & O_ACCMODE) == O_RDWR && (flags & O_CREAT) == 0) {
    error = OpenRegular(name, O_RDONLY, true, looked ? &before : nullptr, fd);
  }
  return error;
}

}  // namespace

int OpenFile(const std::string& name, std::uint8_t mode, int& fd) {
  int flags = 0;
  if (int error = AccessFlags(mode, flags); error != 0) return error;
  return OpenChecked(name, flags, flags != O_RDONLY, fd);
}

int CreateFile(const std::string& name, std::uint8_t mode, int& fd) {
  int flags = 0;
  if (int error = AccessFlags(mode, flags); error != 0) return error;
  if (flags == O_RDONLY) flags = O_RDWR;  // a created file is always written
  return OpenChecked(name, flags | O_CREAT | O_TRUNC, true, fd);
}

int ReadFile(int fd, char* buffer, std::size_t size, std::size_t& got) {
  for (;;) {
    ssize_t n = ::read(fd, buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
  }
}

int WriteFile(int fd, const char* data, std::size_t size) {
  if (size == 0) {
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return errno;
    return ::ftruncate(fd, here) == 0 ? 0 : errno;
  }
  return WriteAll(fd, std::string_view(data, size));
}

int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;  // interrupted is not failed
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

int SeekFile(int fd, std::int64_t offset, SeekOrigin origin, std::int64_t& position) {
  int whence = origin == SeekOrigin::Start ? SEEK_SET : origin == SeekOrigin::Current ? SEEK_CUR : SEEK_END;
  off_t result = ::lseek(fd, static_cast<off_t>(offset), whence);
  if (result < 0) return errno;
  position = result;
  return 0;
}

int CloseFile(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int GetFileTime(int fd, FileTime& time) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  std::tm local = {};
  if (::localtime_r(&st.st_mtime, &local) == nullptr) return EOVERFLOW;
  time = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  return 0;
}

int SetFileTime(int fd, const FileTime& time) {
  std::tm local = {};
  local.tm_year = time.Year - 1900;
  local.tm_mon = time.Month - 1;
  local.tm_mday = time.Day;
  local.tm_hour = time.Hour;
  local.tm_min = time.Minute;
  local.tm_sec = time.Second;
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return EINVAL;
  struct timespec times[2] = {{when, 0}, {when, 0}};
  return ::futimens(fd, times) == 0 ? 0 : errno;
}

int TouchFile(int fd) { return ::futimens(fd, nullptr) == 0 ? 0 : errno; }

}  // namespace kalvo::system
