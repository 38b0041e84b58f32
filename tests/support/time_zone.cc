/*
 * Saves, sets and restores TZ, calling tzset after each change so that the C library takes it up;
 * a TZ that was unset becomes unset again.
 */
#include "support/time_zone.h"

#include <cstdlib>
#include <ctime>

namespace kalvo::testing {

ScopedTimeZone::ScopedTimeZone(const std::string& zone) {
  if (const char* previous = std::getenv("TZ")) Previous = previous;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (Previous) {
    ::setenv("TZ", Previous->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace kalvo::testing
