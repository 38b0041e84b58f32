/*
 * Feeds iCalendar text to ReadICalendar as of one fixed day and checks the entries it gives, the
 * events it leaves out, and its warnings and notes. Three tables of cases compare the whole read,
 * flattened to strings by Lines; a fourth holds files that are refused whole. Calendar, Event and
 * Zone wrap a few property lines in a file with a known number of lines around them, so the line
 * numbers in the expected remarks can be counted by hand. A timed event's day depends on the local
 * time zone, so the tests that read one fix it first. The tables are built at program start, from
 * top to bottom, so the strings they use must stand above them.
 */
#include "formats/ical_import.h"

#include <gtest/gtest.h>

#include "foreign_read_cases.h"
#include "support/time_zone.h"

namespace kalvo::db {
namespace {

using testing::RefusedCase;

// The day the reads are made on, a Monday.
constexpr ImportDay kToday = {2025, 6, 16};

// The entries of a read as "TYPE DATE YEAR FLAG|TEXT/TEXT" lines, what was left out as "LINE why",
// and what was said of the rest as "LINE warning: ..." and "LINE note: ...".
std::vector<std::string> Lines(const ForeignRead& read) {
  // The order is fixed: entries, then what was left out, warnings, notes. Within each group the
  // reader's own order is kept and nothing is sorted, so comparing whole vectors also checks the
  // order in which the reader reports.
  std::vector<std::string> lines;
  for (const ImportedEntry& entry : read.Entries) {
    std::string texts;
    // The slash shows where one text ends and the next begins: "A tram ran;/passengers rode free"
    // is an entry of two texts, not one text with a slash in it.
    for (const std::string& text : entry.Entry.Texts) texts += (texts.empty() ? "" : "/") + text;
    lines.push_back(std::string(1, entry.Entry.Type) + entry.Entry.Date + entry.Entry.Year + entry.Entry.Flag + "|" +
                    texts);
  }
  for (const LeftOut& left : read.Left) lines.push_back(std::to_string(left.Line) + " " + left.Why);
  for (const Remark& warning : read.Warnings) lines.push_back(std::to_string(warning.Line) + " warning: " + warning.Text);
  for (const Remark& note : read.Notes) lines.push_back(std::to_string(note.Line) + " note: " + note.Text);
  return lines;
}

// A calendar app's export and what it gives.
struct CalendarCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores, as GoogleTest demands.
  const char* Name;
  const char* File;
  // Counts events read, not entries given, and includes those left out: holidays.ics has 6, of
  // which Carnival gives three entries and Thanksgiving none.
  int Events;
  // What Lines must return, entry for entry and remark for remark, so a remark too many fails the
  // case just as a missing one does.
  std::vector<std::string> Read;
  friend void PrintTo(const CalendarCase& c, std::ostream* os) { *os << c.Name; }
};

// The number that opens a remark is a line of the fixture itself, so adding or removing a line in
// an .ics file shifts the numbers expected for every event below it.
const CalendarCase kCalendars[] = {
    {"BirthdayCalendar", "birthdays.ics", 4,
     {"B04171985 |Ada Example born", "B0314     |Bea Example born", "B0229     |Eli Example born",
      "R06122001 |Bea Example anniversary"}},
    {"HolidayCalendar", "holidays.ics", 6,
     {"R12252024 |Christmas Day", "R01012025 |New Year's Day", "R04202025 |Easter Sunday",
      "R0704     |Independence Day", "R03032025 |Carnival", "R03042025 |Carnival", "R03052025 |Carnival",
      "40 the event \"Thanksgiving Day\": it picks a weekday by its place in the month (such as the last Friday)"}},
    {"WeeklyAndMonthlyRules", "rules.ics", 7,
     {"R01??    2|Team meeting", "R02??    2|Team meeting", "R??01     |Pay the rent", "R03112025 |Late call",
      "R03122025 |Dentist", "37 the event \"Choir practice\": it repeats every 2 periods, not every one",
      "44 the event \"Book club\": it picks a weekday by its place in the month (such as the last Friday)",
      "51 the event \"Evening course\": it ended on 2025-04-01",
      "58 note: the event \"Late call\": it begins 2025-03-10 21:00 in its time zone, 2025-03-11 01:00 here: it is "
      "listed a day later"}},
};

class CalendarExport : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(CalendarExport, GivesTheEventsTheFilesCanHoldAndTellsTheRest) {
  kalvo::testing::ScopedTimeZone utc("UTC");  // where the late call falls on the next day
  // kToday decides which rules are over: the evening course ended on 2025-04-01, before 16 June,
  // and is left out. With the real date, the expected lines would change as time passes.
  ForeignRead read = ReadICalendar(testing::ReadFixture(GetParam().File), kToday);
  // An empty reason means the file as a whole was accepted; events that cannot be held are told
  // one by one in Left and do not refuse the file.
  EXPECT_EQ("", read.Refused) << read.RefusedLine;
  EXPECT_EQ(GetParam().Events, read.Items);
  EXPECT_EQ(GetParam().Read, Lines(read));
}

// The last argument names each test after its case, as in
// Shapes/CalendarExport.GivesTheEventsTheFilesCanHoldAndTellsTheRest/BirthdayCalendar, instead of
// by its index, so cases can be reordered without renaming tests.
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
  // Content lines for Event, each ended by CRLF. A case that gives no SUMMARY gets "SUMMARY:x"
  // from the test, which is where the x in the expected lines comes from.
  const char* Properties;
  std::vector<std::string> Read;
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.Name; }
};

// What a weekly rule from Monday 2025-01-06 becomes: one entry for each month, any day, with the
// weekday in the flag. Weekdays count from Sunday as 1, so Monday is 2, and the weekend case from
// Friday 3 January gives 6 and 7.
const std::vector<std::string> kEveryMonday = {"R01??    2|x", "R02??    2|x", "R03??    2|x", "R04??    2|x",
                                                "R05??    2|x", "R06??    2|x", "R07??    2|x", "R08??    2|x",
                                                "R09??    2|x", "R10??    2|x", "R11??    2|x", "R12??    2|x"};

// Takes the lines by value, so the shared kEveryMonday stays as it is for the other cases. The
// additions go last, where Lines puts remarks after entries.
std::vector<std::string> With(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

// An all-day end is not itself a day of the event: 30 December to 2 January gives three entries,
// ordered by month and day, so 1 January comes first. A timed event ending at 02:00 the next
// morning stays on one day, but one over two nights takes all three. Two days from 28 February
// give 02/28 and 03/01, even though the start year 2000 has a 29th. For the limit of 84 entries,
// 12 months by 8 days make 96, and 366 days by 7 weekdays make 2562.
const RuleCase kRules[] = {
    {"WeeklyEveryMonth", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\n", kEveryMonday},
    {"DailyInDecember", "DTSTART;VALUE=DATE:20251201\r\nRRULE:FREQ=DAILY;BYMONTH=12\r\n", {"R12??     |x"}},
    {"YearlyOnAWeekday", "DTSTART;VALUE=DATE:20251216\r\nRRULE:FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=16;BYDAY=MO\r\n",
     {"R1216    2|x"}},
    {"ListedYearAndLines",
     "DTSTART;VALUE=DATE:20001216\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:In 18?? A tram ran; passengers rode free\r\n"
     "CATEGORIES:Events in History\r\nDESCRIPTION:In 18?? A tram ran;\\npassengers rode free\r\n",
     {"S121618   |A tram ran;/passengers rode free"}},
    {"UtcTimeOnItsDay", "DTSTART:20250312T235900Z\r\n", {"R03122025 |x"}},
    // Unreadable or empty, what import does not use costs nothing.
    {"GooglesEmptyDescriptionAndLocation", "DTSTART;VALUE=DATE:20250312\r\nDESCRIPTION:\r\nLOCATION:\r\n",
     {"R03122025 |x"}},
    {"UnreadableUnusedProperties",
     "DTSTART;VALUE=DATE:20250312\r\nGEO:not;a;place\r\nATTENDEE;ROLE=\"CHAIR:mailto:a@b\r\nORGANIZER\r\n"
     "LOCATION:Caf\xE9\r\nBEGIN:VALARM\r\nTRIGGER:soon\r\nEND:VALARM\r\n",
     {"R03122025 |x"}},
    {"UnreadableEnd", "DTSTART;VALUE=DATE:20250312\r\nDTEND:tomorrow\r\n",
     {"4 the event \"x\": libical cannot read it: Can't parse as DATE-TIME value in DTEND property. Removing entire "
      "property: tomorrow"}},
    {"EmptySummary", "DTSTART;VALUE=DATE:20250312\r\nSUMMARY:\r\n",
     {"4 the event \"(no summary)\": it has no text (SUMMARY)"}},
    {"TwoRules", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nRRULE:FREQ=MONTHLY\r\n",
     {"4 the event \"x\": it has more than one rule"}},
    {"SummaryNotUtf8", "DTSTART;VALUE=DATE:20250312\r\nSUMMARY:J\xFCrgen\r\n",
     {"8 the event \"(no summary)\": its SUMMARY is not UTF-8 text (iCalendar files are UTF-8)"}},
    // Rules that end.
    {"CountEndsLater", "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=YEARLY;COUNT=3\r\n",
     {"R0101     |x", "4 warning: the event \"x\": it ends on 2027-01-01, and the event files hold no end: it is listed "
                      "after that too"}},
    {"CountEnded", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n",
     {"4 the event \"x\": it ended on 2025-01-20"}},
    {"UntilEnded", "DTSTART:20250106T100000Z\r\nRRULE:FREQ=WEEKLY;UNTIL=20250601T000000Z\r\n",
     {"4 the event \"x\": it ended on 2025-06-01"}},
    {"UntilToday", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;UNTIL=20250616\r\n",
     With(kEveryMonday, {"4 warning: the event \"x\": it ends on 2025-06-16, and the event files hold no end: it is "
                         "listed after that too"})},
    {"UntilIsNoDate", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;UNTIL=20251399\r\n",
     {"4 the event \"x\": the end of its rule (UNTIL) is no date: there is no month 13"}},
    {"CountPastWhatImportCounts", "DTSTART;VALUE=DATE:19000101\r\nRRULE:FREQ=DAILY;BYMONTH=1;COUNT=2000000\r\n",
     {"R01??     |x", "4 warning: the event \"x\": it ends after 2000000 times, and import counts 10000 of them: it is "
                      "listed after its end too"}},
    {"RuleOfOneTimeIsOneDay", "DTSTART;VALUE=DATE:20041208\r\nRRULE:FREQ=WEEKLY;COUNT=1;BYDAY=WE\r\n",
     {"R12082004 |x"}},
    // Exceptions.
    {"DaysLeftOut", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nEXDATE;VALUE=DATE:20250113,20250120\r\n",
     With(kEveryMonday, {"4 warning: the event \"x\": the event files cannot hold its 2 exceptions, 2 days left out "
                         "(EXDATE): it is imported as its rule"})},
    {"DayAddedOnAListedDay", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nRDATE;VALUE=DATE:20250203\r\n",
     kEveryMonday},
    {"DayAddedApart", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nRDATE;VALUE=DATE:20250204\r\n",
     With(kEveryMonday, {"4 warning: the event \"x\": the event files cannot hold its 1 exception, 1 day added "
                         "(RDATE): it is imported as its rule"})},
    {"DayAddedIsNoDate", "DTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY\r\nRDATE:20251301\r\n",
     {"4 the event \"x\": a day it adds (RDATE) \"20251301\" is no date"}},
    {"OneDayWithDaysAdded", "DTSTART;VALUE=DATE:20250106\r\nRDATE;VALUE=DATE:20250210,20250317\r\n",
     {"R01062025 |x", "R02102025 |x", "R03172025 |x"}},
    {"ChangedTimeOfNoSeries", "DTSTART;VALUE=DATE:20250101\r\nRECURRENCE-ID;VALUE=DATE:20250101\r\n",
     {"4 the event \"x\": it changes one time (RECURRENCE-ID) of a series that is not in the file"}},
    // Several days.
    {"ThreeDays", "DTSTART;VALUE=DATE:20251230\r\nDTEND;VALUE=DATE:20260102\r\n",
     {"R01012026 |x", "R12302025 |x", "R12312025 |x"}},
    {"TwoDaysEveryYear", "DTSTART;VALUE=DATE:20000228\r\nDURATION:P2D\r\nRRULE:FREQ=YEARLY\r\n",
     {"R0228     |x", "R0301     |x"}},
    {"WeekendEveryWeek", "DTSTART;VALUE=DATE:20250103\r\nDTEND;VALUE=DATE:20250105\r\nRRULE:FREQ=WEEKLY;BYMONTH=1\r\n",
     {"R01??    6|x", "R01??    7|x"}},
    {"TimedOverNight", "DTSTART:20250312T220000Z\r\nDTEND:20250313T020000Z\r\n", {"R03122025 |x"}},
    {"TimedOverTwoNights", "DTSTART:20250312T220000Z\r\nDTEND:20250314T020000Z\r\n",
     {"R03122025 |x", "R03132025 |x", "R03142025 |x"}},
    {"FourteenDays", "DTSTART;VALUE=DATE:20250301\r\nDURATION:P14D\r\n",
     {"R03012025 |x", "R03022025 |x", "R03032025 |x", "R03042025 |x", "R03052025 |x", "R03062025 |x", "R03072025 |x",
      "R03082025 |x", "R03092025 |x", "R03102025 |x", "R03112025 |x", "R03122025 |x", "R03132025 |x",
      "R03142025 |x"}},
    {"LengthOfYears", "DTSTART:20240101T000000Z\r\nDURATION:P999999999999999999W\r\n",
     {"4 the event \"x\": it lasts over a million days, and an event of more than 14 days is not taken one entry a "
      "day"}},
    {"FifteenDays", "DTSTART;VALUE=DATE:20250301\r\nDTEND;VALUE=DATE:20250316\r\n",
     {"4 the event \"x\": it lasts 15 days, and an event of more than 14 days is not taken one entry a day"}},
    {"EveryMonthPastThe28th", "DTSTART;VALUE=DATE:20250128\r\nDURATION:P2D\r\nRRULE:FREQ=MONTHLY\r\n",
     {"4 the event \"x\": its days move past the 28th of a month here, which no entry of every month follows"}},
    // A time on its local day.
    {"NewYorkEveningOnTheNextDay", "DTSTART;TZID=America/New_York:20250106T210000\r\nRRULE:FREQ=WEEKLY;BYMONTH=1\r\n",
     {"R01??    3|x", "4 note: the event \"x\": it begins 2025-01-06 21:00 in its time zone, 2025-01-07 02:00 here: it "
                      "is listed a day later"}},
    {"TokyoMorningOnTheDayBefore", "DTSTART;TZID=Asia/Tokyo:20250101T080000\r\nRRULE:FREQ=YEARLY\r\n",
     {"R1231     |x", "4 note: the event \"x\": it begins 2025-01-01 08:00 in its time zone, 2024-12-31 23:00 here: it "
                      "is listed a day earlier"}},
    // Birthdays.
    {"YearlyBirthdaySinceItsStart", "DTSTART;VALUE=DATE:19560312\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Mum's birthday\r\n",
     {"B03121956 |Mum's birthday"}},
    {"BirthdayFromAnEarlierDayAdded",
     "DTSTART;VALUE=DATE:20140312\r\nRRULE:FREQ=YEARLY\r\nRDATE;VALUE=DATE:19800312\r\nSUMMARY:Ann's B-Day\r\n",
     {"B03121980 |Ann's B-Day"}},
    {"GoogleContactsBirthday",
     "DTSTART;VALUE=DATE:20141210\r\nDTEND;VALUE=DATE:20141211\r\nRRULE:FREQ=DAILY;INTERVAL=1;COUNT=1\r\n"
     "RDATE:20131210Z\r\nRDATE:20121210Z\r\nSUMMARY:Ann's birthday\r\n",
     {"B1210     |Ann's birthday"}},
    {"OneBirthdayPartyStaysOneDay", "DTSTART;VALUE=DATE:20250312\r\nSUMMARY:Birthday party\r\n",
     {"R03122025 |Birthday party"}},
    {"MonthlyBirthdayClubIsNoBirthday", "DTSTART;VALUE=DATE:20250312\r\nRRULE:FREQ=MONTHLY\r\nSUMMARY:Birthday club\r\n",
     {"R??12     |Birthday club"}},
    // What one event may take.
    {"EveryDayByItsDays",
     "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=1,2,3,4,5,6,7,8,9,"
     "10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\n",
     {"4 the event \"x\": it would take 2562 entries (it is on every day of the year), and one event takes 84 at most"}},
    {"MoreDaysThanAnEventTakes",
     "DTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=1,2,3,4,5,6,7,8\r\n",
     {"4 the event \"x\": it would take 96 entries, and one event takes 84 at most"}},
    {"NoDayOfTheCalendar", "DTSTART;VALUE=DATE:20250131\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30,31\r\n",
     {"4 the event \"x\": it names no day of the calendar (such as 30 February)"}},
    {"Hourly", "DTSTART:20250101T100000\r\nRRULE:FREQ=HOURLY\r\n", {"4 the event \"x\": it repeats within a day"}},
    {"NoStart", "", {"4 the event \"x\": it has no start (DTSTART)"}},
    // Dates that no calendar has.
    {"Month13", "DTSTART;VALUE=DATE:20251301\r\n", {"7 the event \"x\": its start (DTSTART) is no date: there is no month 13"}},
    {"Month99Timed", "DTSTART:20259901T100000Z\r\n",
     {"7 the event \"x\": its start (DTSTART) is no date: there is no month 99"}},
    {"Month00", "DTSTART;VALUE=DATE:20250001\r\n", {"7 the event \"x\": its start (DTSTART) is no date: there is no month 00"}},
    {"Day00", "DTSTART;VALUE=DATE:20250100\r\n",
     {"7 the event \"x\": its start (DTSTART) is no date: there is no day 00 in January"}},
    {"February30", "DTSTART;VALUE=DATE:20250230\r\nRRULE:FREQ=YEARLY\r\n",
     {"7 the event \"x\": its start (DTSTART) is no date: there is no day 30 in February"}},
    {"LeapDayOfACommonYear", "DTSTART;VALUE=DATE:20250229\r\n",
     {"7 the event \"x\": its start (DTSTART) is no date: there is no 29 February in 2025"}},
    {"EndIsNoDate", "DTSTART;VALUE=DATE:20250101\r\nDTEND;VALUE=DATE:20250132\r\n",
     {"4 the event \"x\": its end (DTEND) is no date: there is no day 32 in January"}},
    // Zones by name.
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

// The plain TESTs further down use the name Rules too. They do not clash, as the cases here run as
// Events/Rules.* and those as Rules.*; a test filter has to name both to run them all.
class Rules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rules, BecomeTheEntriesThatListTheSameDays) {
  // "Here" in the notes is this zone. 21:00 on Monday 6 January in New York is 02:00 on Tuesday in
  // UTC, so the weekly entry gets flag 3 instead of 2; in another local zone these cases would
  // give other days.
  kalvo::testing::ScopedTimeZone utc("UTC");
  std::string properties = GetParam().Properties;
  // Added after the case's own lines, so that those keep their line numbers. The search looks at
  // the whole text, so the word SUMMARY anywhere in a case keeps the default out.
  if (properties.find("SUMMARY") == std::string::npos) properties += "SUMMARY:x\r\n";
  // Rules that end are judged against kToday. Three weekly times from 6 January end on the 20th,
  // so the event is left out; UNTIL=20250616 is today itself, which still counts as running, so
  // the event is kept with a warning.
  ForeignRead read = ReadICalendar(Calendar(Event(properties)), kToday);
  // One event that cannot be read or held must not cost the whole file, however odd its properties
  // are.
  EXPECT_EQ("", read.Refused);
  EXPECT_EQ(GetParam().Read, Lines(read));
}

INSTANTIATE_TEST_SUITE_P(Events, Rules, ::testing::ValuesIn(kRules),
                         [](const auto& info) { return std::string(info.param.Name); });

// A file's counting has a bound of its own: twenty events counted to their bound each, and the
// next one counts none of its times.
TEST(Rules, CountingStopsAtTheFilesBound) {
  kalvo::testing::ScopedTimeZone utc("UTC");
  std::string events;
  // Twenty events at 10000 times each make 200000 counted times; the twenty-first is there to find
  // nothing left.
  for (int i = 0; i < 21; ++i) {
    events += "BEGIN:VEVENT\r\nUID:" + std::to_string(i) + "@example.org\r\nDTSTAMP:20250101T000000Z\r\n"
              "DTSTART;VALUE=DATE:19000101\r\nRRULE:FREQ=DAILY;COUNT=2000000\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
  }
  ForeignRead read = ReadICalendar(Calendar(events), kToday);
  // Stops the test here if the number is wrong, since the checks below index the list up to 20.
  ASSERT_EQ(21u, read.Warnings.size());
  EXPECT_EQ("the event \"x\": it ends after 2000000 times, and import counts 10000 of them: it is listed after its "
            "end too",
            read.Warnings[19].Text);
  // The event past the bound is still imported with a warning, which gives 0 as the number
  // counted; it is not left out.
  EXPECT_EQ("the event \"x\": it ends after 2000000 times, and import counts 0 of them: it is listed after its end "
            "too",
            read.Warnings[20].Text);
}

// What is left out is told in the order of the file, whichever step left it out.
TEST(Rules, WhatIsLeftOutIsToldInTheOrderOfTheFile) {
  ForeignRead read = ReadICalendar(
      Calendar(Event("DTSTART;VALUE=DATE:20250312\r\nSUMMARY:\r\n") +
               "BEGIN:VEVENT\r\nUID:other@example.org\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:y\r\n"
               "DTSTART;VALUE=DATE:20250101\r\nRECURRENCE-ID;VALUE=DATE:20250101\r\nEND:VEVENT\r\n"),
      kToday);
  EXPECT_EQ((std::vector<std::string>{"4 the event \"(no summary)\": it has no text (SUMMARY)",
                                      "10 the event \"y\": it changes one time (RECURRENCE-ID) of a series that is "
                                      "not in the file"}),
            Lines(read));
}

// libical stops a rule at a last year of its own: a count that runs past it ends on the last time
// libical gives, which is no time import left uncounted.
TEST(Rules, ACountPastLibicalsLastYearEndsOnItsLastTime) {
  kalvo::testing::ScopedTimeZone utc("UTC");
  // Uncut, 5000 yearly times from 2000 would run to 6999. The count is below the 10000 that import
  // counts for one event, so only libical's last year can stop it early.
  ForeignRead read =
      ReadICalendar(Calendar(Event("DTSTART;VALUE=DATE:20000101\r\nRRULE:FREQ=YEARLY;COUNT=5000\r\nSUMMARY:x\r\n")),
                    kToday);
  std::vector<std::string> lines = Lines(read);
  ASSERT_EQ(2u, lines.size()) << ::testing::PrintToString(lines);
  EXPECT_EQ("R0101     |x", lines[0]);
  // The warning must give an end date, not say that import stopped counting. The year is left open
  // because it is libical's to choose; the month and day are checked below.
  EXPECT_TRUE(lines[1].starts_with("4 warning: the event \"x\": it ends on ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with("-01-01, and the event files hold no end: it is listed after that too")) << lines[1];
}

// Both offsets are +0100, so the zone is one hour ahead of UTC whatever its changes are, and a
// case varies only how many changes there are to work out. The caller's lines must include the
// DTSTART and end in CRLF. The zone takes seven lines plus the caller's.
std::string Zone(const std::string& tzid, const std::string& standard) {
  return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:STANDARD\r\n" + standard +
         "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}
// With BYMONTHDAY=1,15 this makes 24 changes a year, more than one a month, although the rule's
// frequency is only YEARLY.
const std::string kAllMonths = "BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12";

// Zones of the file, and what the events that name them give.
struct ZoneCase {
  const char* Name;
  // The whole file, not just an event's properties, so a case can also leave out the calendar
  // around its components.
  std::string File;
  std::vector<std::string> Read;
  friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.Name; }
};

const ZoneCase kZones[] = {
    // A zone the file defines may have any name: libical takes it from the file and opens nothing.
    {"DefinedZoneOfAnyName",
     Calendar(Zone("../../../../etc/passwd", "DTSTART:19700101T000000\r\n") +
              Event("DTSTART;TZID=../../../../etc/passwd:20250312T003000\r\nSUMMARY:x\r\n")),
     {"R03112025 |x", "12 note: the event \"x\": it begins 2025-03-12 00:30 in its time zone, 2025-03-11 23:30 here: "
                      "it is listed a day earlier"}},
    {"MonthlyChanges",
     Calendar(Zone("Z", "DTSTART:19700101T000000\r\nRRULE:FREQ=MONTHLY\r\n") +
              Event("DTSTART;TZID=Z:20250312T120000\r\nSUMMARY:x\r\n")),
     {"R03122025 |x"}},
    {"ChangesEveryMinute",
     Calendar(Zone("Z", "DTSTART:19700101T000000\r\nRRULE:FREQ=MINUTELY\r\n") +
              Event("DTSTART;TZID=Z:20250312T120000\r\nSUMMARY:x\r\n")),
     {"13 the event \"x\": its time zone \"Z\" changes its offset more often than once a month"}},
    {"ChangesEveryDayOfAYearlyRule",
     Calendar(Zone("Z", "DTSTART:19700101T000000\r\nRRULE:FREQ=YEARLY;" + kAllMonths + ";BYMONTHDAY=1,15\r\n") +
              Event("DTSTART;TZID=Z:20250312T120000\r\nSUMMARY:x\r\n")),
     {"13 the event \"x\": its time zone \"Z\" changes its offset more often than once a month"}},
    {"ChangesOnTooManyDays",
     Calendar(Zone("Europe/Berlin", "DTSTART:19700101T000000\r\nRDATE:" + [] {
                std::string days = "19700101T000000";
                // With the first one this makes 2001 days, one past the 2000 allowed. They are all
                // the same day, so the bound counts days as written, not different ones. The zone
                // has the name of a system zone, yet the event is left out and not read with the
                // system's.
                for (int i = 0; i < 2000; ++i) days += ",19700101T000000";
                return days;
              }() + "\r\n") +
              Event("DTSTART;TZID=Europe/Berlin:20250312T120000\r\nSUMMARY:x\r\n")),
     {"13 the event \"x\": its time zone \"Europe/Berlin\" is left out: it names more than 2000 days of its changes "
      "(RDATE)"}},
    // Two zones, each changing monthly from the year 1, take the work past what one file gets.
    {"MoreChangesThanAFileWorksOut",
     Calendar(Zone("A", "DTSTART:00010101T000000\r\nRRULE:FREQ=MONTHLY\r\n") +
              Zone("B", "DTSTART:00010101T000000\r\nRRULE:FREQ=MONTHLY\r\n") +
              Event("DTSTART;TZID=A:20250312T120000\r\nSUMMARY:x\r\n") +
              Event("DTSTART;TZID=B:20250312T120000\r\nSUMMARY:y\r\n")),
     {"R03122025 |x", "28 the event \"y\": its time zone \"B\" would take the changes of offset worked out for the "
                      "file's zones past 50000"}},
    // A zone and an event saved as they are, without a calendar around them.
    {"BareZoneAndEvent",
     Zone("Z", "DTSTART:19700101T000000\r\n") + Event("DTSTART;TZID=Z:20250312T120000\r\nSUMMARY:x\r\n"),
     {"R03122025 |x"}},
};

class Zones : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(Zones, AreWorkedOutWithinBounds) {
  kalvo::testing::ScopedTimeZone utc("UTC");
  ForeignRead read = ReadICalendar(GetParam().File, kToday);
  // A zone that is too much work costs only the events that name it; the file is still read.
  EXPECT_EQ("", read.Refused) << read.RefusedLine;
  EXPECT_EQ(GetParam().Read, Lines(read));
}

INSTANTIATE_TEST_SUITE_P(OfTheFile, Zones, ::testing::ValuesIn(kZones),
                         [](const auto& info) { return std::string(info.param.Name); });

// Must stand above kRefused, whose cases are built from it at program start.
const std::string kEvent = Event("DTSTART;VALUE=DATE:20250101\r\nSUMMARY:x\r\n");

const RefusedCase kRefused[] = {
    {"Truncated", Calendar(kEvent).substr(0, Calendar(kEvent).size() - 30), 4, "the VEVENT that begins here has no "
                                                                              "END:VEVENT (is the file cut short?)"},
    {"TenMegabyteLine", Calendar(Event("DESCRIPTION:" + std::string(10 << 20, 'x') + "\r\n")), 7,
     "a line of 10485772 bytes"},
    {"CardInACalendarFile", "BEGIN:VCARD\r\nFN:x\r\nEND:VCARD\r\n", 1,
     "a component (BEGIN:VCARD) that no calendar holds"},
    {"Empty", "\r\n", 1, "no calendar (BEGIN:VCALENDAR) in the file"},
    {"MismatchedEnd", "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nEND:VCALENDAR\r\n", 3,
     "END:VCALENDAR ends the VEVENT begun on line 2"},
    {"OutsideTheCalendar", "SUMMARY:x\r\n" + Calendar(kEvent), 1, "outside BEGIN:VCALENDAR"},
};

class RefusedCalendar : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCalendar, NamesTheLineAndGivesNothing) {
  // The case's text need only be a part of the reason given, while the line must match exactly and
  // no entry may come back, not even from events that were complete.
  testing::ExpectRefused(GetParam(), ReadICalendar(GetParam().Bytes, kToday));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedCalendar, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::db
