#include "system/links.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvo::system {

namespace {

LinkEnd StoppedAt(LinkStop stop, const std::string& path, int error = 0) {
  LinkEnd end;
  end.Stop = stop;
  end.Path = path;
  end.Error = error;
  return end;
}

}  // namespace

LinkEnd FollowOwnLinks(const std::string& name) {
  std::string path = name;
  for (int hop = 0;; ++hop) {
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0) return StoppedAt(LinkStop::Unreadable, path, errno);
    if (!S_ISLNK(link.st_mode)) return StoppedAt(LinkStop::End, path);
    if (hop == kMaxLinkHops) return StoppedAt(LinkStop::TooManyLinks, path);
    char to[4096];
    ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
    if (n <= 0) return StoppedAt(LinkStop::Unreadable, path, n < 0 ? errno : ENOENT);
    std::string next(to, static_cast<std::size_t>(n));
    if (link.st_uid != ::geteuid() && link.st_uid != 0) {
      LinkEnd end = StoppedAt(LinkStop::OthersLink, path);
      end.Target = next;
      end.Owner = static_cast<unsigned>(link.st_uid);
      return end;
    }
    std::size_t slash = path.rfind('/');
    path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
  }
}

}  // namespace kalvo::system
