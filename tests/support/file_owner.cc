#include "support/file_owner.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <csignal>
#include <unistd.h>

#include <grp.h>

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

namespace {

// One entry of an ACL as the kernel takes it: tag, permissions, id, little-endian.
void AppendAclEntry(std::string& acl, unsigned tag, unsigned perms, unsigned id) {
  for (unsigned value : {tag, perms}) {
    acl += static_cast<char>(value & 0xFF);
    acl += static_cast<char>((value >> 8) & 0xFF);
  }
  for (int shift = 0; shift < 32; shift += 8) acl += static_cast<char>((id >> shift) & 0xFF);
}

}  // namespace

bool SetAclWithNamedUser(const std::string& path, unsigned owner, unsigned group, unsigned other, unsigned user_id,
                         unsigned user_perms) {
  constexpr unsigned kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kMask = 0x10, kOther = 0x20;
  constexpr unsigned kUndefinedId = 0xFFFFFFFFu;
  std::string acl = std::string("\x02\0\0\0", 4);  // version 2
  AppendAclEntry(acl, kUserObj, owner, kUndefinedId);
  AppendAclEntry(acl, kUser, user_perms, user_id);
  AppendAclEntry(acl, kGroupObj, group, kUndefinedId);
  AppendAclEntry(acl, kMask, group | user_perms, kUndefinedId);
  AppendAclEntry(acl, kOther, other, kUndefinedId);
  return SetAttribute(path, "system.posix_acl_access", acl);
}

std::optional<std::string> AttributeOf(const std::string& path, const std::string& name) {
  char value[256];
  ssize_t n = ::getxattr(path.c_str(), name.c_str(), value, sizeof value);
  if (n < 0) return std::nullopt;
  // Built from the returned length, since attribute values carry no terminating null.
  return std::string(value, static_cast<std::size_t>(n));
}

HeldDirectoryLock::HeldDirectoryLock(const std::string& directory) : Pid(::getpid()), Uid(::geteuid()) {
  Fd = ::open((directory + "/" + kRewriteLockFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0 || ::flock(Fd, LOCK_EX) != 0) throw std::runtime_error("cannot lock " + directory);
}

HeldDirectoryLock::~HeldDirectoryLock() {
  if (Fd >= 0) ::close(Fd);
}

SwapForLinkWhenMade::SwapForLinkWhenMade(const std::string& path, const std::string& target, unsigned uid) {
  std::string link = path + ".planted";
  int ready[2];
  if (::pipe(ready) != 0) return;
  Pid = ::fork();
  if (Pid == 0) {
    ::close(ready[0]);
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
    if (::symlink(target.c_str(), link.c_str()) != 0) ::_exit(1);
    (void)!::write(ready[1], "r", 1);
    ::close(ready[1]);
    for (;;) {
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::rename(link.c_str(), path.c_str()) == 0) {
        ::_exit(0);
      }
    }
  }
  ::close(ready[1]);
  char byte = 0;
  Ready = Pid > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
}

SwapForLinkWhenMade::~SwapForLinkWhenMade() {
  if (Pid <= 0) return;
  ::kill(Pid, SIGKILL);
  ::waitpid(Pid, nullptr, 0);
}

}  // namespace kalvo::testing
