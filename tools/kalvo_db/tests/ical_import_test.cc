#include "formats/ical_import.h"

#include <gtest/gtest.h>

#include "foreign_read_cases.h"
#include "support/time_zone.h"

namespace kalvo::db {
namespace {

using testing::RefusedCase;

// The entries of a read as "TYPE DATE YEAR FLAG|TEXT/TEXT" lines, and what was left out as "LINE why".
std::vector<std::string> Lines(const ForeignRead& read) {
  std::vector<std::string> lines;
  for (const ImportedEntry& entry : read.Entries) {
    std::string texts;
    for (const std::string& text : entry.Entry.Texts) texts += (texts.empty() ? "" : "/") + text;
    lines.push_back(std::string(1, entry.Entry.Type) + entry.Entry.Date + entry.Entry.Year + entry.Entry.Flag + "|" +
                    texts);
  }
  for (const LeftOut& left : read.Left) lines.push_back(std::to_string(left.Line) + " " + left.Why);
  return lines;
}

// A calendar app's export and what it gives.
struct CalendarCase {
  const char* Name;
  const char* File;
  int Events;
  std::vector<std::string> Read;
  friend void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.Name; }
};

const CalendarCase kCalendars[] = {
    {"BirthdayCalendar", "birthdays.ics", 4,
     {"B04171985 |Ada Example born", "B0314     |Bea Example born", "B0229     |Eli Example born",
      "R06122001 |Bea Example anniversary"}},
    {"HolidayCalendar", "holidays.ics", 6,
     {"R12252024 |Christmas Day", "R01012025 |New Year's Day", "R04202025 |Easter Sunday",
      "R0704     |Independence Day",
      "40 the event \"Thanksgiving Day\": it picks a weekday by its place in the month (such as the last Friday)",
      "47 the event \"Carnival\": it lasts 3 days"}},
    {"WeeklyAndMonthlyRules", "rules.ics", 7,
     {"R01??    2|Team meeting", "R02??    2|Team meeting", "R??01     |Pay the rent", "R03122025 |Dentist",
      "37 the event \"Choir practice\": it repeats every 2 periods, not every one",
      "44 the event \"Book club\": it picks a weekday by its place in the month (such as the last Friday)",
      "51 the event \"Evening course\": it ends (COUNT or UNTIL), and entries never end",
      "58 the event \"Late call\": its time zone moves it to another day here (2025-03-10 21:00 there is "
      "2025-03-11 here)"}},
};

class CalendarExport : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarExport, GivesTheEventsTheFilesCanHoldAndTellsTheRest) {
  kalvo::testing::ScopedTimeZone utc("UTC");  // where the late call falls on the next day
  ForeignRead read = ReadICalendar(testing::ReadFixture(GetParam().File));
  EXPECT_EQ("", read.Refused) << read.RefusedLine;
  EXPECT_EQ(GetParam().Events, read.Items);
  EXPECT_EQ(GetParam().Read, Lines(read));
}

INSTANTIATE_TEST_SUITE_P(Shapes, CalendarExport, ::testing::ValuesIn(kCalendars),
                         [](const auto& info) { return std::string(info.param.Name); });

std::string Calendar(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n" + events + "END:VCALENDAR\r\n";
}

std::string Event(const std::string& properties) {
  return "BEGIN:VEVENT\r\nUID:x@example.org\r\nDTSTAMP:20250101T000000Z\r\n" + properties + "END:VEVENT\r\n";
}

// Rules and what they become.
struct RuleCase {
  const char* Name;
  const char* Properties;
  std::vector<std::string> Read;
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.Name; }
};

const RuleCase kRules[] = {
    {"WeeklyEveryMonth", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\n",
     {"R01??    2|x", "R02??    2|x", "R03??    2|x", "R04??    2|x", "R05??    2|x", "R06??    2|x",
      "R07??    2|x", "R08??    2|x", "R09??    2|x", "R10??    2|x", "R11??    2|x", "R12??    2|x"}},
    {"DailyInDecember", "DTSTART;VALUE=DATE:20251201\r\nRRULE:FREQ=DAILY;BYMONTH=12\r\n", {"R12??     |x"}},
    {"YearlyOnAWeekday", "DTSTART;VALUE=DATE:20251216\r\nRRULE:FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=16;BYDAY=MO\r\n",
     {"R1216    2|x"}},
    {"ListedYearAndLines",
     "DTSTART;VALUE=DATE:20001216\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:In 18?? A tram ran; passengers rode free\r\n"
     "CATEGORIES:Events in History\r\nDESCRIPTION:In 18?? A tram ran;\\npassengers rode free\r\n",
     {"S121618   |A tram ran;/passengers rode free"}},
    {"UtcTimeOnItsDay", "DTSTART:20250312T235900Z\r\n", {"R03122025 |x"}},
    {"Count", "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=YEARLY;COUNT=3\r\n",
     {"4 the event \"x\": it ends (COUNT or UNTIL), and entries never end"}},
    {"Exceptions", "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=YEARLY\r\nEXDATE;VALUE=DATE:20260101\r\n",
     {"4 the event \"x\": it leaves out single days (EXDATE), and entries cannot"}},
    {"ChangedOccurrence", "DTSTART;VALUE=DATE:20250101\r\nRECURRENCE-ID;VALUE=DATE:20250101\r\n",
     {"4 the event \"x\": it changes one day of another event (RECURRENCE-ID)"}},
    {"Hourly", "DTSTART:20250101T100000\r\nRRULE:FREQ=HOURLY\r\n", {"4 the event \"x\": it repeats within a day"}},
    {"NoStart", "", {"4 the event \"x\": it has no start (DTSTART)"}},
    {"Month13", "DTSTART;VALUE=DATE:20251301\r\n", {"4 the event \"x\": its start (DTSTART) is no date: there is no month 13"}},
    {"Month99Timed", "DTSTART:20259901T100000Z\r\n",
     {"4 the event \"x\": its start (DTSTART) is no date: there is no month 99"}},
    {"Month00", "DTSTART;VALUE=DATE:20250001\r\n", {"4 the event \"x\": its start (DTSTART) is no date: there is no month 00"}},
    {"Day00", "DTSTART;VALUE=DATE:20250100\r\n",
     {"4 the event \"x\": its start (DTSTART) is no date: there is no day 00 in January"}},
    {"February30", "DTSTART;VALUE=DATE:20250230\r\nRRULE:FREQ=YEARLY\r\n",
     {"4 the event \"x\": its start (DTSTART) is no date: there is no day 30 in February"}},
    {"LeapDayOfACommonYear", "DTSTART;VALUE=DATE:20250229\r\n",
     {"4 the event \"x\": its start (DTSTART) is no date: there is no 29 February in 2025"}},
    {"ZoneThatIsAPath", "DTSTART;TZID=../../../../etc/passwd:20250101T100000\r\n",
     {"4 the event \"x\": its time zone \"../../../../etc/passwd\" is neither defined in the file (VTIMEZONE) nor a "
      "zone name"}},
    {"ZoneFromTheRoot", "DTSTART;TZID=/dev/stdin:20250101T100000\r\n",
     {"4 the event \"x\": its time zone \"/dev/stdin\" is neither defined in the file (VTIMEZONE) nor a zone name"}},
    {"ZoneOnTheEnd", "DTSTART:20250101T100000Z\r\nDTEND;TZID=a b:20250101T110000\r\n",
     {"4 the event \"x\": its time zone \"a b\" is neither defined in the file (VTIMEZONE) nor a zone name"}},
    {"SystemZone", "DTSTART;TZID=Europe/Berlin:20250312T230000\r\n", {"R03122025 |x"}},
    {"UnknownZoneName", "DTSTART;TZID=Mars/Olympus_Mons:20250312T100000\r\n",
     {"4 the event \"x\": its time zone is not known"}},
};

class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, BecomeTheEntriesThatListTheSameDays) {
  kalvo::testing::ScopedTimeZone utc("UTC");
  std::string properties = GetParam().Properties;
  if (properties.find("SUMMARY") == std::string::npos) properties += "SUMMARY:x\r\n";
  ForeignRead read = ReadICalendar(Calendar(Event(properties)));
  EXPECT_EQ("", read.Refused);
  EXPECT_EQ(GetParam().Read, Lines(read));
}

INSTANTIATE_TEST_SUITE_P(Events, Rules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.Name); });

// A zone the file defines may have any name: libical takes it from the file and opens nothing.
TEST(Zones, ADefinedZoneOfAnyNameIsTheFilesOwn) {
  kalvo::testing::ScopedTimeZone utc("UTC");
  ForeignRead read = ReadICalendar(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VTIMEZONE\r\nTZID:../../../../etc/passwd\r\n"
      "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
      "END:VTIMEZONE\r\n" +
      Event("DTSTART;TZID=../../../../etc/passwd:20250312T003000\r\nSUMMARY:x\r\n") + "END:VCALENDAR\r\n");
  EXPECT_EQ(std::vector<std::string>{"12 the event \"x\": its time zone moves it to another day here (2025-03-12 00:30 "
                                     "there is 2025-03-11 here)"},
            Lines(read));
}

const std::string kEvent = Event("DTSTART;VALUE=DATE:20250101\r\nSUMMARY:x\r\n");

const RefusedCase kRefused[] = {
    {"Truncated", Calendar(kEvent).substr(0, Calendar(kEvent).size() - 30), 4, "the VEVENT that begins here has no "
                                                                              "END:VEVENT (is the file cut short?)"},
    {"TenMegabyteLine", Calendar(Event("DESCRIPTION:" + std::string(10 << 20, 'x') + "\r\n")), 7,
     "a line of 10485772 bytes"},
    {"InvalidUtf8", Calendar(Event("DTSTART;VALUE=DATE:20250101\r\nSUMMARY:J\xFCrgen\r\n")), 8, "not valid UTF-8"},
    {"MismatchedEnd", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VCALENDAR\r\n", 3,
     "END:VCALENDAR ends the VEVENT begun on line 2"},
    {"OutsideTheCalendar", "SUMMARY:x\r\n" + Calendar(kEvent), 1, "outside BEGIN:VCALENDAR"},
};

class RefusedCalendar : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCalendar, NamesTheLineAndGivesNothing) {
  testing::ExpectRefused(GetParam(), ReadICalendar(GetParam().Bytes));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedCalendar, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::db
