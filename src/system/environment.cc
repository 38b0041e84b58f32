#include "system/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace kalvo::system {

std::optional<std::string> GetEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string UserName(unsigned uid) {
  struct passwd entry;
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return {};
  return found->pw_name;
}

std::string RunningProgramDirectory() {
  char path[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string full(path, static_cast<std::size_t>(n));
  std::size_t slash = full.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : full.substr(0, slash);  // the root keeps its slash
}

}  // namespace kalvo::system
