/*
 * Sets and clears POSIX record locks through one fcntl helper; locking first reads the handle's
 * access mode to pick the lock type, and the version query returns a constant.
 */
#include "system/locks.h"

#include <cerrno>
#include <fcntl.h>

namespace kalvo::system {

namespace {
// F_SETLK fails at once instead of waiting; a length of 0 reaches to the end of the file.
int SetLock(int fd, short type, std::int64_t offset, std::int64_t length) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(offset);
  lock.l_len = static_cast<off_t>(length);
  return ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
}
}  // namespace

DosVersion GetDosVersion() { return {5, 0}; }

int LockRegion(int fd, std::int64_t offset, std::int64_t length) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return errno;
  // A handle granted read-only (the running program) can hold only a read lock.
  short type = (flags & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
  return SetLock(fd, type, offset, length);
}

int UnlockRegion(int fd, std::int64_t offset, std::int64_t length) {
  return SetLock(fd, F_UNLCK, offset, length);
}

}  // namespace kalvo::system
