#include "system/links.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>

namespace kalvo::system {

namespace {

LinkEnd StoppedAt(LinkStop stop, const std::string& path, int error = 0) {
  LinkEnd end;
  end.Stop = stop;
  end.Path = path;
  end.Error = error;
  return end;
}

bool MadeByTrusted(const struct stat& link) { return link.st_uid == ::geteuid() || link.st_uid == 0; }

// What a link leads to; empty, with error set, when it cannot be read.
std::string LinkTarget(const std::string& path, int& error) {
  char to[4096];
  ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
  error = n < 0 ? errno : n == 0 ? ENOENT : 0;
  return n <= 0 ? std::string() : std::string(to, static_cast<std::size_t>(n));
}

LinkEnd OthersLinkAt(const std::string& path, const struct stat& link, const std::string& target) {
  LinkEnd end = StoppedAt(LinkStop::OthersLink, path);
  end.Target = target;
  end.Owner = static_cast<unsigned>(link.st_uid);
  return end;
}

void PushComponents(const std::string& path, std::deque<std::string>& rest) {
  std::deque<std::string> parts;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  rest.insert(rest.begin(), parts.begin(), parts.end());
}

// Walks the directories of a path one step at a time as the kernel resolves them, holding each
// link on the way to the rule. End when every link there is the user's own or root's (a step that
// is not there yet, or cannot be read, is the open's to report).
LinkEnd CheckSteps(const std::string& dir) {
  int hops = 0;
  // What has been walked, without a link in it: a ".." there is taken off its end.
  std::string walked = !dir.empty() && dir.front() == '/' ? "/" : "";
  std::deque<std::string> rest;
  PushComponents(dir, rest);
  while (!rest.empty()) {
    std::string step = rest.front();
    rest.pop_front();
    if (step == ".") continue;
    std::size_t last = walked.rfind('/');
    std::string last_step = last == std::string::npos ? walked : walked.substr(last + 1);
    if (step == ".." && !last_step.empty() && last_step != "..") {
      walked = last == std::string::npos ? "" : last == 0 ? "/" : walked.substr(0, last);
      continue;
    }
    std::string path = walked.empty() ? step : walked == "/" ? "/" + step : walked + "/" + step;
    struct stat st;
    if (step == ".." || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      walked = path;
      continue;
    }
    if (++hops > kMaxLinkHops) return StoppedAt(LinkStop::TooManyLinks, path);
    int error = 0;
    std::string target = LinkTarget(path, error);
    if (!MadeByTrusted(st)) return OthersLinkAt(path, st, target);
    if (error != 0) return StoppedAt(LinkStop::End, path);
    if (target.front() == '/') walked = "/";
    PushComponents(target, rest);
  }
  return StoppedAt(LinkStop::End, walked);
}

}  // namespace

LinkEnd FollowOwnLinks(const std::string& name) {
  std::string path = name;
  for (int hop = 0;; ++hop) {
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
      LinkEnd steps = CheckSteps(path.substr(0, slash + 1));
      if (steps.Stop != LinkStop::End) return steps;
    }
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0) return StoppedAt(LinkStop::Unreadable, path, errno);
    if (!S_ISLNK(link.st_mode)) return StoppedAt(LinkStop::End, path);
    if (hop == kMaxLinkHops) return StoppedAt(LinkStop::TooManyLinks, path);
    int error = 0;
    std::string next = LinkTarget(path, error);
    if (error != 0) return StoppedAt(LinkStop::Unreadable, path, error);
    if (!MadeByTrusted(link)) return OthersLinkAt(path, link, next);
    path = next.front() == '/' || slash == std::string::npos ? next : path.substr(0, slash + 1) + next;
  }
}

}  // namespace kalvo::system
