/*
 * Checks two limits on the zone names that a calendar file brings: which TZIDs IsPlainZoneName
 * accepts, and how many different ones ReadICalendar looks up for one file. The first runs a table
 * of names through one parameterised test; the second builds a file with one name too many and
 * reads the reasons in Left.
 */
#include "formats/ical_zones.h"

#include <gtest/gtest.h>

#include "formats/ical_import.h"

namespace kalvo::db {
namespace {

struct NameCase {
  const char* Name;
  const char* Tzid;
  bool Plain;
  // gtest prints a failing parameter through this, so the report shows the row's name.
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Name; }
};

const NameCase kNames[] = {
    {"Olson", "Europe/Berlin", true},
    {"ThreeParts", "America/Argentina/Buenos_Aires", true},
    {"SignedOffset", "Etc/GMT+5", true},
    {"RuleName", "EST5EDT", true},
    {"UpTheTree", "../../../../etc/passwd", false},
    {"UpInTheMiddle", "Europe/../../../etc/passwd", false},
    {"FromTheRoot", "/dev/stdin", false},
    {"Empty", "", false},
    {"WindowsName", "W. Europe Standard Time", false},
    {"NotAscii", "Mitteleurop\xC3\xA4ische Zeit", false},
    {"Backslash", "Europe\\Berlin", false},
};

class ZoneName : public ::testing::TestWithParam<NameCase> {};

TEST_P(ZoneName, IsPlainOnlyWithoutAWayOutOfTheZoneDirectory) {
  EXPECT_EQ(GetParam().Plain, IsPlainZoneName(GetParam().Tzid));
}

INSTANTIATE_TEST_SUITE_P(Tzids, ZoneName, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every zone of the system that libical looks up stays with it: one file looks up kMaxSystemZones.
TEST(SystemZones, OneFileLooksUpSoManyAtMost) {
  std::string file = "BEGIN:VCALENDAR\r\n";
  // The <= gives 65 different names, No/Zone0 to No/Zone64, against a limit of 64.
  for (int i = 0; i <= kMaxSystemZones; ++i) {
    file += "BEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART;TZID=No/Zone" + std::to_string(i) +
            ":20250101T120000\r\nEND:VEVENT\r\n";
  }
  file += "BEGIN:VEVENT\r\nSUMMARY:y\r\nDTSTART;TZID=No/Zone0:20250101T120000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ForeignRead read = ReadICalendar(file, {2025, 6, 16});
  // The 65 events "x" and the one "y" are all left out, in file order, so index 64 is the first
  // past the limit.
  ASSERT_EQ(static_cast<std::size_t>(kMaxSystemZones) + 2, read.Left.size());
  EXPECT_EQ("the event \"x\": its time zone is not known", read.Left.front().Why);
  EXPECT_EQ("the event \"x\": its time zone \"No/Zone64\" would be the file's 65th zone of the system, and one file "
            "looks up 64 at most",
            read.Left[kMaxSystemZones].Why);
  EXPECT_EQ("the event \"y\": its time zone is not known", read.Left.back().Why);  // one it looked up already
}

}  // namespace
}  // namespace kalvo::db
