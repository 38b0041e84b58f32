#pragma once
// The local time zone of the test process, set for a test and put back after it.
#include <optional>
#include <string>

namespace kalvo::testing {

// Sets TZ (and tells the C library) for its lifetime.
struct ScopedTimeZone {
  explicit ScopedTimeZone(const std::string& zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  std::optional<std::string> Previous;
};

}  // namespace kalvo::testing
