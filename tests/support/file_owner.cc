/*
 * Wraps the system calls for ownership, extended attributes and directory locks. The functions
 * report failure through their return value, while the lock's constructor throws.
 */
#include "support/file_owner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <stdexcept>

namespace kalvo::testing {

FileOwner OwnerOf(const std::string& path, bool no_follow) {
  struct stat st = {};
  int result = no_follow ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
  // A failed lookup returns all zeros; Links 0 tells it from a file that root owns.
  if (result != 0) return {};
  // The mask drops the file type and keeps the permission, set-id and sticky bits.
  return {st.st_uid, st.st_gid, st.st_mode & 07777, static_cast<unsigned long>(st.st_nlink)};
}

bool SetOwner(const std::string& path, unsigned uid, unsigned gid, bool link_itself) {
  return (link_itself ? ::lchown(path.c_str(), uid, gid) : ::chown(path.c_str(), uid, gid)) == 0;
}

bool SetAttribute(const std::string& path, const std::string& name, const std::string& value) {
  return ::setxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) == 0;
}

std::optional<std::string> AttributeOf(const std::string& path, const std::string& name) {
  char value[256];
  ssize_t n = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
  if (n < 0) return std::nullopt;
  // Built from the returned length, since attribute values carry no terminating null.
  return std::string(value, static_cast<std::size_t>(n));
}

HeldDirectoryLock::HeldDirectoryLock(const std::string& directory) {
  // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor, which would hold
  // the lock after the destructor closes it.
  Fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0 || ::flock(Fd, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + directory);
}

HeldDirectoryLock::~HeldDirectoryLock() {
  if (Fd >= 0) ::close(Fd);
}

}  // namespace kalvo::testing
