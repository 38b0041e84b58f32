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
// An extended attribute's value; nullopt when the file has none of that name.
std::optional<std::string> AttributeOf(const std::string& path, const std::string& name);

// The exclusive lock that a rewriting kalvo-db takes on a directory, held by the test until destroyed.
struct HeldDirectoryLock {
  explicit HeldDirectoryLock(const std::string& directory);
  ~HeldDirectoryLock();
  HeldDirectoryLock(const HeldDirectoryLock&) = delete;
  HeldDirectoryLock& operator=(const HeldDirectoryLock&) = delete;
  int Fd = -1;
};

}  // namespace kalvo::testing
