// The clock of the whole-run tests: the program with its clock pinned to KALVO_TEST_CLOCK
// ("YYYY-MM-DD HH:MM:SS"), built from the same code as the shipped one, which has no such setting.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "system/clock.h"

namespace kalvo::system {

ClockReading ReadSystemClock() {
  std::tm when = {};
  const char* text = std::getenv("KALVO_TEST_CLOCK");
  if (text == nullptr || std::sscanf(text, "%d-%d-%d %d:%d:%d", &when.tm_year, &when.tm_mon, &when.tm_mday,
                                     &when.tm_hour, &when.tm_min, &when.tm_sec) != 6) {
    std::abort();  // a whole-run test without its clock proves nothing
  }
  when.tm_year -= 1900;
  when.tm_mon -= 1;
  std::time_t seconds = ::timegm(&when);
  std::tm fields = {};
  ::gmtime_r(&seconds, &fields);
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_wday,
          fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

}  // namespace kalvo::system
