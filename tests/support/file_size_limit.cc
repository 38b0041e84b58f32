/*
 * Lowers the process's file size limit for an object's lifetime, ignoring SIGXFSZ because its
 * default action ends the process.
 */
#include "support/file_size_limit.h"

#include <signal.h>
#include <sys/resource.h>

namespace kalvo::testing {

FileSizeLimit::FileSizeLimit(long bytes) {
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  Previous = static_cast<long>(limit.rlim_cur);
  // Only the soft limit moves, so the destructor can raise it again without privileges.
  limit.rlim_cur = static_cast<rlim_t>(bytes);
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(Previous);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_DFL);
}

}  // namespace kalvo::testing
