#pragma once
// Who owns a file and what else it carries, set and read for the tests of the tools that rewrite
// files: owners, hard links, extended attributes and the lock a rewrite takes.
#include <optional>
#include <string>

namespace kalvo::testing {

// The owner, group, mode and hard links of a file (of a link itself when no_follow).
struct FileOwner {
  unsigned Uid = 0, Gid = 0, Mode = 0;
  unsigned long Links = 0;
};
FileOwner OwnerOf(const std::string& path, bool no_follow = false);
// Gives a file (or a link itself) an owner and group; as root only. false when refused.
bool SetOwner(const std::string& path, unsigned uid, unsigned gid, bool link_itself = false);
// Sets an extended attribute; false when the file system keeps none.
bool SetAttribute(const std::string& path, const std::string& name, const std::string& value);
// Gives a file an access ACL as setfacl would store it (system.posix_acl_access): the owner's,
// the group's and the others' permissions (each 0..7), one named user with its own, and the mask
// that lets that user have them; false when the file system keeps no ACLs.
bool SetAclWithNamedUser(const std::string& path, unsigned owner, unsigned group, unsigned other, unsigned user_id,
                         unsigned user_perms);
// An extended attribute's value; nullopt when the file has none of that name.
std::optional<std::string> AttributeOf(const std::string& path, const std::string& name);

// The lock file in a directory that a rewriting kalvo-db locks.
inline constexpr const char* kRewriteLockFile = ".kalvo-db.lock";
// The exclusive lock that a rewriting kalvo-db takes on a directory, its lock file's, held by the
// test until destroyed; the lock file stays.
struct HeldDirectoryLock {
  explicit HeldDirectoryLock(const std::string& directory);
  ~HeldDirectoryLock();
  HeldDirectoryLock(const HeldDirectoryLock&) = delete;
  HeldDirectoryLock& operator=(const HeldDirectoryLock&) = delete;
  int Fd = -1;
  int Pid = 0;       // who holds it: the test process
  unsigned Uid = 0;
};

// Another user's process that waits for a regular file to appear at path and at once puts a
// symbolic link to target in its place (a rename of a link made beforehand), as fast as a program
// can; until destroyed. As root only; Ready is false when the process could not be started.
struct SwapForLinkWhenMade {
  SwapForLinkWhenMade(const std::string& path, const std::string& target, unsigned uid);
  ~SwapForLinkWhenMade();
  SwapForLinkWhenMade(const SwapForLinkWhenMade&) = delete;
  SwapForLinkWhenMade& operator=(const SwapForLinkWhenMade&) = delete;
  int Pid = -1;
  bool Ready = false;
};

}  // namespace kalvo::testing
