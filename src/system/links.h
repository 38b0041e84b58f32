#pragma once
// Whose symbolic links are followed before a file is written: the one rule of the program's opens
// for writing and of every kalvo-db rewrite.
#include <string>

namespace kalvo::system {

// The longest chain of links followed, the kernel's own limit.
inline constexpr int kMaxLinkHops = 40;

// Where a name's chain of symbolic links stopped.
enum class LinkStop {
  End,           // at a name that is no link: the file, or a name not yet there
  OthersLink,    // at a link that neither the running user nor root made, the name's own or one
                 // of the directories on its way
  TooManyLinks,  // at one more link than kMaxLinkHops
  Unreadable,    // at a name that could not be looked at
};

// The end of a name's chain of links.
struct LinkEnd {
  LinkStop Stop = LinkStop::End;
  std::string Path;    // the name it stopped at (with OthersLink, the link itself: perhaps a directory on the way)
  int Error = 0;       // with Unreadable: the errno of looking at Path (ENOENT: nothing there)
  std::string Target;  // with OthersLink: where that link leads
  unsigned Owner = 0;  // with OthersLink: who made it
};

// Follows a name's symbolic links, each only when the running user or root made it: the rule the
// kernel keeps for links in shared sticky directories, where anyone may plant one. A relative
// link leads on from its own directory. Every step of the way is held to the same rule: a link to
// a directory on the path (/tmp/theirs in /tmp/theirs/KALVO.OWN) that another user made stops it
// as a link at the end would.
LinkEnd FollowOwnLinks(const std::string& name);

}  // namespace kalvo::system
