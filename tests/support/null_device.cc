/*
 * Opens /dev/null on the first call; callers share that one descriptor, so none may close it.
 */
#include "support/null_device.h"

#include <fcntl.h>

namespace kalvo::testing {

int NullDevice() {
  static const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  return fd;
}

}  // namespace kalvo::testing
