#pragma once
// What the vCard and iCalendar readers' tests share: the sample exports, and a file refused whole.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "formats/foreign_import.h"
#include "support/temp_dir.h"

namespace kalvo::db::testing {

// The bytes of one of the sample exports in tests/fixtures/.
inline std::string ReadFixture(const char* file) {
  return kalvo::testing::ReadFileBytes(std::string(FIXTURES_DIR) + "/" + file);
}

// A file that is refused as a whole, and the line it names.
struct RefusedCase {
  const char* Name;
  std::string Bytes;
  int Line;
  const char* Says;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }
};

// The read names the case's line and reason, and gives no entry.
inline void ExpectRefused(const RefusedCase& refused, const ForeignRead& read) {
  EXPECT_EQ(refused.Line, read.RefusedLine);
  EXPECT_NE(std::string::npos, read.Refused.find(refused.Says)) << read.Refused;
  EXPECT_TRUE(read.Entries.empty());
}

}  // namespace kalvo::db::testing
