#include "system/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#if __has_include(<sys/auxv.h>)
#include <sys/auxv.h>
#endif

// Not under clang: the C library's header declares with C's _Bool, which clang refuses in C++.
#if defined(__x86_64__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define KALVO_LIBC_CPU_FEATURES 1
#endif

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

std::string ProgramDirectoryOf(const char* started_by) {
  // The name resolved as the kernel resolved it: the file /proc/self/exe names, found without a
  // look into /proc, whose first lookup in a process costs more than the rest of a run's
  // start-up on some systems. A relative name is of no use, as the start directory may be left
  // by now, nor one that no longer resolves: then /proc tells.
  char path[PATH_MAX];
  std::string full;
  if (started_by != nullptr && started_by[0] == '/' && ::realpath(started_by, path) != nullptr) {
    full = path;
  } else {
    ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    full.assign(path, static_cast<std::size_t>(n));
  }
  std::size_t slash = full.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : full.substr(0, slash);  // the root keeps its slash
}

std::string RunningProgramDirectory() {
#if defined(AT_EXECFN)
  return ProgramDirectoryOf(reinterpret_cast<const char*>(::getauxval(AT_EXECFN)));
#else
  return ProgramDirectoryOf(nullptr);
#endif
}

bool ProcessorHasAvx2AndBmi1() {
#if defined(KALVO_LIBC_CPU_FEATURES)
  // What the C library found at start-up: the processor's own answer (CPUID), which the compiler's
  // check would ask again, leaf by leaf, costs a trap to the host on a virtual machine.
  return CPU_FEATURE_ACTIVE(AVX2) && CPU_FEATURE_ACTIVE(BMI1);
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
#else
  return false;
#endif
}

}  // namespace kalvo::system
