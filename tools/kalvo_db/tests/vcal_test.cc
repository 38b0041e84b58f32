// Address books and calendars in, the database out: whole commands, with what the listing program
// then shows for a day, and the export read back by libical and by Python's icalendar.
#include <gtest/gtest.h>

#include <libical/ical.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "entries/entry.h"
#include "entries/event_lines.h"
#include "support/installation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "support/time_zone.h"
#include "text/utf8.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

using kalvo::testing::BaseEnvironment;
using kalvo::testing::CrLfLines;
using kalvo::testing::PathExists;
using kalvo::testing::ProgramResult;
using kalvo::testing::ProgramRun;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::RunWhole;
using kalvo::testing::ShortPathCopy;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;
using testing::LinesWith;
using testing::RunTool;

const std::string kFixtures = FIXTURES_DIR;
// The endings of the twelve month files, KALVO.JAN to KALVO.DEC. KALVO.OWN is not among them and
// is named apart wherever it is needed.
const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The sections of the program's listing of one day from dir, from the birthdays header to the
// closing line.
std::string ListedSections(const std::string& dir, const std::string& date_word) {
  // The listing runs as a process with its clock fixed in ListDayByProgram, so the text cut out
  // here does not depend on the day the test runs.
  std::string listed = testing::ListDayByProgram(dir, date_word);
  std::size_t from = listed.find(" Important Birthdays on");
  // The last match is taken, so an entry whose text holds the same words cannot end the sections
  // early. The CR LF in the pattern is the blank line before the closing line; it is left out of
  // the result, which ends with the CR LF of its last entry or header.
  std::size_t to = listed.rfind("\r\n That's all");
  // Without both marks in the right order the whole listing is returned, so that the failed
  // comparison shows what the program printed. The order matters too: to - from is unsigned and
  // would wrap to a huge length.
  if (from == std::string::npos || to == std::string::npos || to < from) return listed;
  return listed.substr(from, to - from);
}

// Month files with a header line and the closing lines only, for the program to read beside KALVO.OWN.
void WriteEmptyMonthFiles(const std::string& dir) {
  for (const char* month : kMonths) {
    std::string path = dir + "/KALVO." + month;
    // A month file that is there already keeps its bytes; only the gaps are filled.
    if (!PathExists(path)) WriteFileBytes(path, CrLfLines({"!Empty", "zzzzzzzzzz", "zzzzzzzzzz"}));
  }
}

// A fixture imported into an empty directory, and the sections listed for one day.
struct ListedCase {
  const char* Name;
  const char* File;
  // The status import must end with: 0 when it had nothing to warn about, 1 when it warned or left
  // something out but still did its work.
  int Status;
  // The day as MMDD, the word handed to the listing program.
  const char* Day;
  // The exact bytes expected between the two marks of ListedSections. The birthdays header stands
  // in each case, even with nothing under it; the header of things to remember is there only when
  // the day has such an entry.
  std::string Sections;
  friend void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.Name; }
};

// The two header lines as the program prints them. The second starts with a CR LF of its own, the
// blank line that parts it from the birthdays above.
std::string Birthdays(const char* day) { return std::string(" Important Birthdays on ") + day + ": \r\n"; }
std::string Remember(const char* day) { return std::string("\r\n Things to Remember for ") + day + ": \r\n"; }

// "In 1815 " is eight characters wide, and an entry without a year has eight blanks in its place,
// so the texts line up. A case that expects the birthdays header alone, such as RuleThatEnded,
// checks that nothing was listed for that day.
const ListedCase kListed[] = {
    {"GoogleContactsWithAYear", "google.vcf", 0, "1210", Birthdays("December 10") + "In 1815 Ada Example born\r\n"},
    {"GoogleContactsWithoutAYear", "google.vcf", 0, "0414", Birthdays("April 14") + "        Luc Sample born\r\n"},
    {"AppleContactsOmittedYear", "apple.vcf", 0, "0314", Birthdays("March 14") + "        Bea Example born\r\n"},
    {"AppleContactsLongUtf8Name", "apple.vcf", 0, "0704",
     Birthdays("July 4") + "In 1990 Caf\xC3\xA9 Zo, the Second of the Long Name That An Address Book Folds Across "
                           "Two Lines born\r\n"},
    {"NextcloudAnniversary", "nextcloud.vcf", 0, "0909",
     Birthdays("September 9") + Remember("September 9") + "In 1995 Chris Example anniversary\r\n"},
    {"ThunderbirdLeapDay", "thunderbird.vcf", 0, "0229", Birthdays("February 29") + "        Eli Example born\r\n"},
    {"Version21QuotedPrintable", "version21.vcf", 0, "0229",
     Birthdays("February 29") + "In 1964 J\xC3\xBCrgen M\xC3\xBCller, the Elder of Example born\r\n"},
    {"BirthdayCalendar", "birthdays.ics", 0, "0417", Birthdays("April 17") + "In 1985 Ada Example born\r\n"},
    {"HolidayCalendarYearly", "holidays.ics", 1, "0704",
     Birthdays("July 4") + Remember("July 4") + "        Independence Day\r\n"},
    {"HolidayCalendarOneDay", "holidays.ics", 1, "1225",
     Birthdays("December 25") + Remember("December 25") + "In 2024 Christmas Day\r\n"},
    {"MonthlyRule", "rules.ics", 1, "0501", Birthdays("May 1") + Remember("May 1") + "        Pay the rent\r\n"},
    // Address books that apps wrote (real/README.md names each one's origin).
    {"PhoneAddressOnLinesOfItsOwn", "real/android-vcard__v21_adr_multiple_line.vcf", 1, "1203",
     Birthdays("December 3") + "In 2008 bogus born\r\n"},
    {"OutlookAnniversary", "real/ez-vcard__John_Doe_MS_OUTLOOK.vcf", 0, "0113",
     Birthdays("January 13") + Remember("January 13") + "In 2011 Mr. John Richter James Doe Sr. anniversary\r\n"},
    {"KdeAnniversary", "real/kcontacts__vcard_extension_case_normalization.vcf", 0, "0101",
     Birthdays("January 1") + Remember("January 1") + "In 1970 My Name anniversary\r\n"},
    {"AndroidContactEvent", "real/android-vcard__v21_x_android_custom_after_photo.vcf", 0, "0710",
     Birthdays("July 10") + Remember("July 10") + "In 1999 Roid Ando anniversary\r\n"},
    {"EvolutionAnniversary", "real/ez-vcard__John_Doe_EVOLUTION.vcf", 0, "0322",
     Birthdays("March 22") + "In 1980 Mr. John Richter, James Doe Sr. born\r\n" + Remember("March 22") +
         "In 1980 Mr. John Richter, James Doe Sr. anniversary\r\n"},
    {"AnniversaryUnderTwoNamesOnce", "real/ical.js__escape_semicolon.vcf", 0, "0220",
     Birthdays("February 20") + Remember("February 20") + "In 2019 First Last NextCloud anniversary\r\n"},
    {"AppleCustomLabel", "real/ez-vcard__gmail-single2.vcf", 0, "0912",
     Birthdays("September 12") + Remember("September 12") + "In 2000 VCard Test: CustomDateCategory\r\n"},
    {"AppleDateWithoutLabel", "real/ez-vcard__gmail-single2.vcf", 0, "0704",
     Birthdays("July 4") + Remember("July 4") + "In 1776 VCard Test: Other\r\n"},
    {"LabelBesideADateOutsideTheCalendar", "real/folkerkinzel-vcards__v4.vcf", 1, "0707",
     Birthdays("July 7") + Remember("July 7") + "In 2019 Dr. Max Horst Mustermann jr. Maxl SED: Hochzeitstag\r\n"},
    // Calendars that real apps wrote (fixtures/real/README.md).
    {"GoogleEmptyDescriptionAndLocation", "real/ical.js__blank_description.ics", 0, "0630",
     Birthdays("June 30") + Remember("June 30") + "In 2012 Really long event name thing\r\n"},
    {"BareEventWithoutItsCalendar", "real/khal__event_d_no_value.ics", 0, "0409",
     Birthdays("April 9") + Remember("April 9") + "In 2014 Another Event\r\n"},
    {"KOrganizerYearlyBirthday", "real/ical4j__korganizer.ics", 0, "0116",
     Birthdays("January 16") + "In 2005 Ted's Birthday\r\n"},
    {"YearlyBirthdaySinceItsFirstTime", "real/khal__event_r_past.ics", 0, "0423",
     Birthdays("April 23") + "In 1965 Dummy's Birthday (1965)\r\n"},
    {"GoogleContactsBirthdays", "real/ical.js__google_birthday.ics", 0, "1210",
     Birthdays("December 10") + "        PErson #2's birthday\r\n"},
    {"TimeOnItsLocalDay", "real/ical4j__tmeher.ics", 0, "1012",
     Birthdays("October 12") + Remember("October 12") + "In 2004 Now with descriptoin\r\n"},
    {"OutlookZoneOfTheFile", "real/biweekly__outlook-2010.ics", 0, "0610",
     Birthdays("June 10") + Remember("June 10") + "In 2013 Team Meeting\r\n"},
    {"RuleThatEnded", "real/sabre-vobject__UntilRespectsTimezoneTest.ics", 1, "1118", Birthdays("November 18")},
    {"RuleThatEndsLater", "real/radicale__event_full_day_rrule_until_5000y.ics", 1, "0704",
     Birthdays("July 4") + Remember("July 4") + "        Recurring event with until +5000y\r\n"},
    {"ChangedDayHeldAsTheRule", "real/kcalendarcore__test_recurrenceid.ics", 1, "0519",
     Birthdays("May 19") + Remember("May 19") + "        summaryMain\r\n"},
    {"TenDays", "real/ical4android__all-day-10days.ics", 0, "0723",
     Birthdays("July 23") + Remember("July 23") + "In 1997 All-Day 10 Days\r\n"},
    {"OneOffHolidaysOfEachYear", "real/ical4j__Belgische32feestdagen.ics", 0, "1225",
     Birthdays("December 25") + Remember("December 25") +
         "In 2004 Christmas Day\r\n        Kerstmis\r\nIn 2005 Kerstmis\r\n"},  // the year once for a run of it
    {"ZoneThatIsAPath", "real/biweekly__pr63.ics", 1, "1218", Birthdays("December 18")},
};

class ImportedAndListed : public ::testing::TestWithParam<ListedCase> {};

TEST_P(ImportedAndListed, ShowsTheEntryOnItsDay) {
  // An event with a time goes on its day in the local time zone. With the zone of the machine, an
  // event near midnight could move to the neighbouring day and fail its case.
  kalvo::testing::ScopedTimeZone utc("UTC");
  TempDir dir;
  testing::ToolRun run = RunTool({"import", kFixtures + "/" + GetParam().File, "--into", dir.Path});
  EXPECT_EQ(GetParam().Status, run.Status) << run.Out << run.Err;
  // Only after the import, which starts from an empty directory. The month files hold no entries,
  // so each listed entry must have come from the fixture.
  WriteEmptyMonthFiles(dir.Path);
  EXPECT_EQ(GetParam().Sections, ListedSections(dir.Path, GetParam().Day));
  // A second import of the same file adds nothing.
  if (!PathExists(dir / "KALVO.OWN")) return;  // nor did the first
  // The bytes after the first import are what the second must leave behind. A fixture from which
  // nothing was imported has no KALVO.OWN, and its case has ended by here.
  std::string once = ReadFileBytes(dir / "KALVO.OWN");
  testing::ToolRun again = RunTool({"import", kFixtures + "/" + GetParam().File, "--into", dir.Path});
  // The report must count no new entry, and the comparison of bytes that follows also catches a
  // file that was rewritten in another order or form.
  EXPECT_NE(std::string::npos, again.Out.find("KALVO.OWN: added 0 entries (0 lines)")) << again.Out;
  EXPECT_EQ(once, ReadFileBytes(dir / "KALVO.OWN"));
}

// One test for each row of kListed. Several rows may share a fixture, each looking at another day
// of it, so the test is named by Name and not by File.
INSTANTIATE_TEST_SUITE_P(Fixtures, ImportedAndListed, ::testing::ValuesIn(kListed),
                         [](const auto& info) { return std::string(info.param.Name); });

// An address book that an app wrote, and the warnings of its import: what was left out or passed
// over, with its line.
struct WarnedCase {
  const char* Name;
  const char* File;
  // Each text starts with the line in the fixture, as "7: warning: ...". The test puts the path
  // and a colon in front, because the path depends on where the fixtures lie.
  std::vector<std::string> Warnings;  // after "FILE:"
  friend void PrintTo(const WarnedCase& c, std::ostream* os) { *os << c.Name; }
};

// Both address books hold faults that import passes over: lines that are no property, and a date
// with month 31. In "19723101" the digits after the year 1972 are read as month 31, day 01.
const WarnedCase kWarned[] = {
    {"LinesThatAreNoProperty", "real/android-vcard__v21_adr_multiple_line.vcf",
     {"7: warning: the line \"9999999\\\" of the card of bogus is no property (no ':' after a name); the line is "
      "passed over",
      "8: warning: the line \"Packstation 999;Hamburg;;99999;Deutschland\" of the card of bogus is no property (no "
      "':' after a name); the line is passed over"}},
    {"MonthThirtyOne", "real/folkerkinzel-vcards__v4.vcf",
     {"22: warning: the birthday of Dr. Max Horst Mustermann jr. Maxl SED, \"19723101\": there is no month 31; it "
      "is not imported"}},
};

class ImportWarned : public ::testing::TestWithParam<WarnedCase> {};

TEST_P(ImportWarned, NamesTheLineAndImportsTheRest) {
  TempDir dir;
  std::string file = kFixtures + "/" + GetParam().File;
  testing::ToolRun run = RunTool({"import", file, "--into", dir.Path});
  // Status 1, not 2: something was passed over, but the file was not refused.
  EXPECT_EQ(1, run.Status) << run.Out << run.Err;
  std::vector<std::string> expected;
  for (const std::string& warning : GetParam().Warnings) expected.push_back(file + ":" + warning);
  // The vectors are compared as a whole, so a missing warning, an extra one or another order
  // fails. Only lines with the file's path and a colon are looked at, which leaves the summary for
  // other checks.
  EXPECT_EQ(expected, LinesWith(run.Err, file + ":"));
  EXPECT_TRUE(PathExists(dir / "KALVO.OWN"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ImportWarned, ::testing::ValuesIn(kWarned),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ImportVcard, GoesIntoThePersonalFileSortedAndTellsWhatItLeftOut) {
  TempDir dir;
  // Luc's birthday is already here, but with type S where the import would write B. The dates and
  // texts are the same.
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", "S04141990 Luc Sample born", "zzzzzzzzzz", "zzzzzzzzzz"}));
  WriteFileBytes(dir / "book.txt", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Luc Sample\r\nBDAY:1990-04-14\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bad Day\r\nBDAY:1990-02-30\r\nEND:VCARD\r\n"
                                   "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:--0101\r\nEND:VCARD\r\n");
  // The option stands before the file here and after it in other tests; both orders must work.
  testing::ToolRun run = RunTool({"import", "--into", dir.Path, dir / "book.txt"});  // found by its content
  EXPECT_EQ(1, run.Status);
  EXPECT_EQ(std::vector<std::string>{dir / "book.txt:9: warning: the birthday of Bad Day, \"1990-02-30\": there is "
                                           "no day 30 in February; it is not imported"},
            LinesWith(run.Err, "book.txt:"));
  // Of three cards, two give entries, Luc and Ann, and the third loses its only date. One of the
  // two is then added and the other found in place, which the next check reads from the line about
  // KALVO.OWN.
  EXPECT_NE(std::string::npos, run.Out.find("book.txt: 3 cards read, 2 entries to import; 1 date left out"));
  EXPECT_NE(std::string::npos, run.Out.find("KALVO.OWN: added 1 entry (1 line), 1 entry already there")) << run.Out;
  // The birthday was there as a history line already: it is not added under its own type again.
  EXPECT_EQ(CrLfLines({"!Mine", "B0101     Ann born", "S04141990 Luc Sample born"}) + testing::kClosing,
            ReadFileBytes(dir / "KALVO.OWN"));
}

TEST(ImportVcard, DryRunWritesNothing) {
  TempDir dir;
  // The type is given by hand here, where the other vCard tests leave it to the content.
  testing::ToolRun run = RunTool({"import", "--dry-run", "--type", "vcard", kFixtures + "/google.vcf", "--into", dir.Path});
  EXPECT_EQ(0, run.Status) << run.Err;
  // The report has to tell both what would be added and that the file does not exist yet, while
  // the check after it makes sure that it still does not.
  EXPECT_NE(std::string::npos, run.Out.find("KALVO.OWN: would add 3 entries (3 lines); would create it")) << run.Out;
  EXPECT_FALSE(PathExists(dir / "KALVO.OWN"));
}

TEST(ImportVcard, WithoutIntoGoesToTheDirectoryTheProgramReads) {
  TempDir dir;
  // A process of its own, since the directory comes from the environment: KALVO is set for the
  // child alone and the test process keeps its own variables.
  ProgramRun run = testing::ToolProcess({"import", kFixtures + "/apple.vcf"});
  run.Env["KALVO"] = dir.Path;
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  // Type, month and day fill the first five columns. The four blanks after them are the missing
  // year and the fifth is the flag column, so the text starts at column 10, counted from 0.
  EXPECT_NE(std::string::npos, ReadFileBytes(dir / "KALVO.OWN").find("B0314     Bea Example born\r\n"));
}

// Files that are refused: the message names the line, the status is 2 and the target is untouched.
struct RefusedCase {
  const char* Name;
  std::string Bytes;
  // What follows the path in the message, beginning with ":LINE:".
  const char* Says;
  friend void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.Name; }
};

const std::string kCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1990-01-01\r\nEND:VCARD\r\n";
const std::string kCalendarHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n";

// The vCard cases begin with a whole, valid card, so an import that wrote what it had read before
// the fault would show in the target. In TenMegabyteLine the length is "NOTE:" plus 10 << 20
// bytes, 5 + 10485760 = 10485765. The literal in ControlCharacter is split because "\x01b" would
// be read as one hexadecimal escape.
const RefusedCase kRefusedFiles[] = {
    {"TruncatedIcs", kCalendarHead + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20250101\r\nSUMMARY:x\r\n",
     ":4: error: the VEVENT that begins here has no END:VEVENT (is the file cut short?); nothing of this file is "
     "imported"},
    {"CardWithoutEnd", kCard + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Bob\r\nBDAY:1990-01-02\r\n",
     ":6: error: the card that begins here has no END:VCARD (is the file cut short?); nothing of this file is imported"},
    {"TenMegabyteLine", kCard + "BEGIN:VCARD\r\nNOTE:" + std::string(10 << 20, 'x') + "\r\nEND:VCARD\r\n",
     ":7: error: a line of 10485765 bytes; no line of an address book or calendar is longer than 1048576 bytes"},
    {"ControlCharacter", kCard + "BEGIN:VCARD\r\nFN:A\x01" "b\r\nBDAY:1990-01-02\r\nEND:VCARD\r\n",
     ":7: error: the control character 01h, which no content line holds"},
};

class RefusedImport : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedImport, NamesTheLineAndLeavesTheTargetAlone) {
  TempDir dir;
  // The target exists beforehand and holds an entry, so any write to it would change bytes that
  // can be compared.
  std::string own = CrLfLines({"!Mine", "B0505     Someone born", "zzzzzzzzzz", "zzzzzzzzzz"});
  WriteFileBytes(dir / "KALVO.OWN", own);
  WriteFileBytes(dir / "in.file", GetParam().Bytes);
  testing::ToolRun run = RunTool({"import", dir / "in.file", "--into", dir.Path});
  EXPECT_EQ(2, run.Status);
  // The / of TempDir binds tighter than +, so the path is built first and the message is then
  // joined to it.
  EXPECT_NE(std::string::npos, run.Err.find(dir / "in.file" + GetParam().Says)) << run.Err;
  EXPECT_EQ(own, ReadFileBytes(dir / "KALVO.OWN"));
  // No backup may be left beside the target either.
  EXPECT_FALSE(PathExists(dir / "KALVO.OWN.bak"));
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedImport, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ImportIcs, AWrongTypeIsRefused) {
  TempDir dir;
  // The type given on the command line is taken over what the content says: this fixture is
  // imported elsewhere as an address book, and here its first line is already an error.
  testing::ToolRun run = RunTool({"import", "--type", "ics", kFixtures + "/google.vcf", "--into", dir.Path});
  EXPECT_EQ(2, run.Status);
  EXPECT_NE(std::string::npos, run.Err.find("google.vcf:1: error: a component (BEGIN:VCARD) that no calendar holds")) << run.Err;
  EXPECT_FALSE(PathExists(dir / "KALVO.OWN"));
}

// The warnings name each event by its line: what is left out, what is imported with a warning,
// and what with a note; the report then tells how many one-off events are now listed every year.
TEST(ImportIcs, SaysOfEachEventWhatCameOfIt) {
  // The event "Call" needs this: 21:00 in New York on 10 March 2025 is summer time, four hours
  // behind UTC, and so 01:00 on 11 March here.
  kalvo::testing::ScopedTimeZone utc("UTC");
  TempDir dir;
  WriteFileBytes(dir / "mixed.ics",
                 kCalendarHead +
                     "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20250303\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20250106\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n"
                     "SUMMARY:Course\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;VALUE=DATE:20250107\r\nRRULE:FREQ=YEARLY;UNTIL=20300107\r\n"
                     "SUMMARY:Check the boiler\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:d\r\nDTSTART;TZID=America/New_York:20250310T210000\r\nSUMMARY:Call\r\n"
                     "END:VEVENT\r\nEND:VCALENDAR\r\n");
  testing::ToolRun run = RunTool({"import", dir / "mixed.ics", "--into", dir.Path});
  // Status 1 because of the two warnings; the note about "Call" is not the cause, as the entry is
  // listed on its right local day.
  EXPECT_EQ(1, run.Status) << run.Out << run.Err;
  std::string path = dir / "mixed.ics";
  // The weekly course has COUNT=3 from 6 January, which gives the 6th, 13th and 20th, hence its
  // end on 2025-01-20. The dentist appears in no message, so an unexpected warning about it would
  // fail the comparison.
  EXPECT_EQ((std::vector<std::string>{
                path + ":9: warning: the event \"Course\": it ended on 2025-01-20; it is not imported",
                path + ":15: warning: the event \"Check the boiler\": it ends on 2030-01-07, and the event files hold "
                       "no end: it is listed after that too",
                path + ":21: note: the event \"Call\": it begins 2025-03-10 21:00 in its time zone, 2025-03-11 01:00 "
                       "here: it is listed a day later"}),
            LinesWith(run.Err, "mixed.ics:"));
  // Four events less the course make three entries. Two of these, the dentist and the call, are
  // one-off events and carry their year; the boiler has a yearly rule and is not counted among
  // them.
  EXPECT_EQ(std::vector<std::string>{path + ": 4 events read, 3 entries to import; 1 event left out; 2 one-off events "
                                            "will be listed every year, with the year it happened"},
            LinesWith(run.Out, "mixed.ics:"));
  // The file is new, so import gives it a header line of its own. The entries are in order of
  // month and day, and the boiler, being yearly, stands without a year where the one-off events
  // have 2025.
  EXPECT_EQ(CrLfLines({"!Personal Birthdays, Reminders & Important Dates", "R0107     Check the boiler",
                       "R03032025 Dentist", "R03112025 Call"}) +
                testing::kClosing,
            ReadFileBytes(dir / "KALVO.OWN"));
}

// A single event saved as it stands, without its calendar, is read as iCalendar by its content.
TEST(ImportIcs, ABareEventIsACalendar) {
  TempDir dir;
  // Besides the missing calendar around it, the event has LF line ends and a .txt name, so neither
  // the extension nor CR LF may be needed to recognise it.
  WriteFileBytes(dir / "event.txt", "BEGIN:VEVENT\nUID:a\nDTSTART;VALUE=DATE:20250303\nSUMMARY:Dentist\nEND:VEVENT\n");
  testing::ToolRun run = RunTool({"import", dir / "event.txt", "--into", dir.Path});
  EXPECT_EQ(0, run.Status) << run.Out << run.Err;
  EXPECT_NE(std::string::npos, run.Out.find("event.txt: 1 event read, 1 entry to import; 0 events left out")) << run.Out;
  EXPECT_NE(std::string::npos, ReadFileBytes(dir / "KALVO.OWN").find("R03032025 Dentist\r\n"));
}

TEST(ImportIcs, AWeeklyEventTooLongForOneLineIsLeftOut) {
  TempDir dir;
  // The summary has 250 bytes where 245 fit. With the ten columns in front of the text, 245 bytes
  // make a line of 255.
  WriteFileBytes(dir / "long.ics", kCalendarHead + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20250106\r\n"
                                    "RRULE:FREQ=WEEKLY;BYMONTH=1\r\nSUMMARY:" + std::string(250, 'w') +
                                    "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  testing::ToolRun run = RunTool({"import", dir / "long.ics", "--into", dir.Path});
  EXPECT_EQ(1, run.Status);
  // A continuation line has no weekday of its own: it would be listed on every day of January.
  EXPECT_NE(std::string::npos, run.Err.find("long.ics:4: warning: the text of \"" + std::string(40, 'w') +
                                            "...\": a weekday line must fit on one line, with 245 bytes of "
                                            "text at most; it is not imported"))
      << run.Err;
  // The only event was left out, so no file is made for nothing.
  EXPECT_FALSE(PathExists(dir / "KALVO.OWN"));
}

// The summary of an entry line as the listing prints its text: "In 1770 " for a year, "In 18?? " for
// a year with unknown digits.
std::string SummaryOfLine(const std::string& line) {
  // Columns of an entry line, counted from 0: type in 0, month and day in 1 to 4, year in 5 to 8,
  // flag in 9, text from 10. The line must have at least ten bytes, since substr throws when its
  // start lies beyond the end; with exactly ten the text is empty.
  std::string year = line.substr(5, 4);
  if (year == "    ") return line.substr(10);
  for (std::size_t i = 2; i < 4; ++i) {
    if (year[i] == ' ') year[i] = '?';
  }
  return "In " + year + " " + line.substr(10);
}

// Every dated entry of the bundled database ("MMDD|summary", continuation texts joined by a blank).
std::multiset<std::string> DatedEntriesOfTheDatabase() {
  // A multiset, because the same text can stand twice on one day. Each copy must then be found in
  // the export too, which a set would hide.
  std::multiset<std::string> dated;
  for (const char* name : {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC", "OWN"}) {
    // The entry being gathered. An empty key means that there is none, either because nothing has
    // been read yet or because the last entry was not a dated one.
    std::string text, key;
    // Stores the gathered entry and clears the key, so a second call adds nothing. An entry is
    // complete only when the next one begins or the file ends, as continuation lines may follow
    // it.
    auto finish = [&] {
      if (!key.empty()) dated.insert(key + "|" + text);
      key.clear();
    };
    std::string bytes = ReadFileBytes(std::string(DATA_DIR) + "/KALVO." + name);
    for (std::string_view view : PartsOf(SplitRawLines(bytes)).Events) {
      std::string line(view);
      // A continuation adds its text to the entry above it. If that entry was skipped the key is
      // empty, and its continuation is skipped with it.
      if (line[9] == 'C') {
        if (!key.empty()) text += " " + line.substr(10);
        continue;
      }
      // The entry before is stored here, ahead of the test that may skip this line. Otherwise a
      // later continuation would be joined to the wrong entry.
      finish();
      if (line[0] == '*' || line[9] != ' ' || FormOf(line[1], line[2]) != PairForm::Number ||
          FormOf(line[3], line[4]) != PairForm::Number) {
        continue;
      }
      key = line.substr(1, 4);
      text = SummaryOfLine(line);
    }
    // The last entry of a file has no successor to store it, and without this call its
    // continuation could also run over into the next file.
    finish();
  }
  return dated;
}

// The yearly events of a calendar as libical expands them in 2024: "MMDD|summary" for each day.
std::multiset<std::string> YearlyDaysByLibical(const std::string& text) {
  std::multiset<std::string> days;
  icalcomponent* calendar = icalparser_parse_string(text.c_str());
  // EXPECT and a return by hand: gtest's ASSERT macros return without a value and cannot be used
  // in a function that gives back a result.
  EXPECT_NE(nullptr, calendar);
  if (calendar == nullptr) return days;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event != nullptr;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
    icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    std::string rule_text = rule != nullptr ? icalproperty_get_value_as_string(rule) : "";
    // Only the plain yearly rule counts, to match the dated entries of DatedEntriesOfTheDatabase.
    // Entries with wildcards or weekdays have other rules and would have no partner there.
    if (rule_text != "FREQ=YEARLY") continue;
    icalrecur_iterator* it = icalrecur_iterator_new(icalproperty_get_rrule(rule), icalcomponent_get_dtstart(event));
    // The iterator starts at DTSTART, so an entry of 1990 gives 34 earlier days that are passed
    // over before its day in 2024. The loop ends at the first day after 2024, or at the null time
    // when the rule has run out.
    for (icaltimetype day = icalrecur_iterator_next(it); !icaltime_is_null_time(day) && day.year <= 2024;
         day = icalrecur_iterator_next(it)) {
      // 2024 is a leap year, so that an entry of 29 February has its day as well; in a common year
      // it would be missing from the set.
      if (day.year < 2024) continue;
      char key[8];
      std::snprintf(key, sizeof key, "%02d%02d", day.month, day.day);
      // The summary is copied into the string here, before the calendar that owns it is freed.
      days.insert(std::string(key) + "|" + icalcomponent_get_summary(event));
    }
    icalrecur_iterator_free(it);
  }
  icalcomponent_free(calendar);
  return days;
}

// Whether the second reader is there: Python with its icalendar and dateutil.
bool PythonReadsICalendar() {
  ProgramRun run;
  run.Program = PYTHON_WITH_ICALENDAR;
  run.Args = {"-c", "import icalendar, dateutil"};
  // The child gets the base environment, the same as in YearlyDaysByPython, so that what is found
  // here is also found there.
  run.Env = BaseEnvironment();
  run.StderrToStdout = true;  // its complaint is the skip's message, told better
  // Status 0 means that both imports worked. A missing module makes Python end with another
  // status, and the caller then skips its last comparison.
  return RunWhole(run).Status == 0;
}

// The same with Python's icalendar and dateutil, an independent reader of the same file.
std::multiset<std::string> YearlyDaysByPython(const std::string& ics_path, const std::string& dir) {
  // Makes the same choice as the libical reader, plain yearly rules in 2024, so the two sets can
  // be compared with the same expectation. DTSTART is cut to a datetime at midnight, as between
  // compares it with datetimes, and inc=True lets 1 January and 31 December count.
  const std::string script =
      "import sys, datetime, icalendar\n"
      "from dateutil.rrule import rrulestr\n"
      "cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())\n"
      "out = open(sys.argv[2], 'w', encoding='utf-8', newline='\\n')\n"
      "for e in cal.walk('VEVENT'):\n"
      "    rule = e.get('RRULE')\n"
      "    if rule is None or rule.to_ical().decode() != 'FREQ=YEARLY':\n"
      "        continue\n"
      "    start = e.decoded('DTSTART')\n"
      "    start = datetime.datetime(start.year, start.month, start.day)\n"
      "    for day in rrulestr(rule.to_ical().decode(), dtstart=start).between(\n"
      "            datetime.datetime(2024, 1, 1), datetime.datetime(2024, 12, 31), inc=True):\n"
      "        out.write('%02d%02d|%s\\n' % (day.month, day.day, str(e.get('SUMMARY'))))\n";
  WriteFileBytes(dir + "/days.py", script);
  ProgramRun run;
  run.Program = PYTHON_WITH_ICALENDAR;
  // The script writes its result to a file, in UTF-8 and with LF ends whatever the locale, so
  // names with accents arrive unchanged.
  run.Args = {dir + "/days.py", ics_path, dir + "/days.txt"};
  run.Env = BaseEnvironment();
  run.TimeoutSeconds = 300;  // thousands of rules expanded, on a machine busy with the whole suite
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  std::multiset<std::string> days;
  std::string text = ReadFileBytes(dir + "/days.txt");
  // Splits at each LF. The script ends every line with one, so nothing is left over when the
  // search finds no more.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    days.insert(text.substr(start, end - start));
  }
  return days;
}

TEST(Export, TheBundledDatabaseReadsBackWithEveryDatedEntryOnceOnItsDay) {
  TempDir dir;
  // No file is named, so the export has to find the event files itself through KALVO, which is set
  // for this process only.
  ProgramRun run = testing::ToolProcess({"export", "--all", "-o", dir / "kalvo.ics"});
  run.Env["KALVO"] = ShortPathCopy(DATA_DIR);
  ProgramResult result = RunWhole(run);
  ASSERT_EQ(0, result.Status) << result.Stdout;
  // Thirteen files are the twelve months and KALVO.OWN.
  EXPECT_NE(std::string::npos, result.Stdout.find(" from 13 files (the event files of " + ShortPathCopy(DATA_DIR) +
                                                  ") to " + dir / "kalvo.ics")) << result.Stdout;
  std::string text = ReadFileBytes(dir / "kalvo.ics");

  std::multiset<std::string> dated = DatedEntriesOfTheDatabase();
  // Guards the comparisons after it: two empty sets would be equal too.
  ASSERT_GT(dated.size(), 1000u);
  // Sets with repeats are compared, so an entry that is missing, doubled, on another day or with
  // another text fails.
  EXPECT_EQ(dated, YearlyDaysByLibical(text));

  // CR LF after every line, none longer than 75 octets, and a folded character never cut in two.
  std::size_t lines = 0;
  for (std::size_t start = 0, end; start < text.size(); start = end + 2, ++lines) {
    end = text.find("\r\n", start);
    // Must be an ASSERT: with end at npos, the step to end + 2 would wrap round to 1 and the loop
    // would never finish.
    ASSERT_NE(std::string::npos, end);
    // The 75 octets are counted without the CR LF.
    ASSERT_LE(end - start, 75u) << text.substr(start, end - start);
    ASSERT_EQ(std::string::npos, text.substr(start, end - start).find('\n'));
  }
  EXPECT_GT(lines, 1000u);
  // The independent reader last: what libical read back above holds without it.
  if (!PythonReadsICalendar()) {
    GTEST_SKIP() << "the second reader needs Python's icalendar and dateutil (Debian: python3-icalendar)";
  }
  EXPECT_EQ(dated, YearlyDaysByPython(dir / "kalvo.ics", dir.Path));
}

TEST(Export, GivesTheSameUidsEveryTimeAndEqualEntriesUidsOfTheirOwn) {
  TempDir dir;
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", "B07041990 Friend born", "B07041990 Friend born",
                                               "R??01     Rent", "zzzzzzzzzz", "zzzzzzzzzz"}));
  WriteFileBytes(dir / "KALVO.DEC", CrLfLines({"!December", "S12161760 Fire", "zzzzzzzzzz", "zzzzzzzzzz"}));
  // Exports both files, December first, so the UIDs come in a known order: 0 is the fire, 1 and 2
  // the two equal birthdays, 3 the rent. Each keeps its CR, since LinesWith cuts at the LF alone.
  auto uids = [&] {
    testing::ToolRun run = RunTool({"export", "--ics", dir / "KALVO.DEC", dir / "KALVO.OWN"});
    EXPECT_EQ(0, run.Status) << run.Err;
    return LinesWith(run.Out, "UID:");
  };
  std::vector<std::string> first = uids();
  ASSERT_EQ(4u, first.size());
  EXPECT_EQ(first, uids());
  // The second of two equal entries has the UID of the first with -2 in front of the @. So
  // "UID:x@kalvo-db" is followed by "UID:x-2@kalvo-db".
  EXPECT_EQ(first[1].substr(0, first[1].find('@')) + "-2@kalvo-db\r", first[2]);
  std::set<std::string> distinct(first.begin(), first.end());
  EXPECT_EQ(4u, distinct.size());
  // Another entry beside it changes no UID.
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", "B01011900 New", "B07041990 Friend born",
                                               "B07041990 Friend born", "R??01     Rent", "zzzzzzzzzz", "zzzzzzzzzz"}));
  std::vector<std::string> later = uids();
  // Four old entries and the new one. It was put in front of the others in its file, so a UID made
  // from the place of an entry would have changed.
  ASSERT_EQ(5u, later.size());
  for (const std::string& uid : first) EXPECT_NE(later.end(), std::find(later.begin(), later.end(), uid)) << uid;
}

TEST(Export, ConvertsCodePage437LinesAndSaysHowMany) {
  TempDir dir;
  // The same name twice: 81h is the u with two dots in code page 437, and C3h BCh is the same
  // letter in UTF-8. The line with * is a comment and gives no event.
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", "B07041990 J\x81rgen born", "B07051990 J\xC3\xBCrgen born",
                                               "*0101     a note", "zzzzzzzzzz", "zzzzzzzzzz"}));
  testing::ToolRun run = RunTool({"export", "--ics", dir / "KALVO.OWN", "-o", dir / "out.ics"});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_NE(std::string::npos, run.Out.find("kalvo-db export: 2 events from 1 file to " + dir / "out.ics" + "\n"))
      << run.Out;
  // One line, not two: the one that was valid UTF-8 already must not be converted a second time.
  EXPECT_NE(std::string::npos, run.Out.find("kalvo-db export: 1 line was not UTF-8 and converted from code page 437"));
  std::string text = ReadFileBytes(dir / "out.ics");
  // Both spellings must end up as the same UTF-8 summary, which is why two lines are expected.
  EXPECT_EQ(2u, LinesWith(text, "SUMMARY:In 1990 J\xC3\xBCrgen born").size()) << text;
  EXPECT_EQ(std::string::npos, text.find("a note"));
}

// An entry whose date the listing never shows (31 February, month 13) has no event, and the report
// says how many; the calendar's head.
TEST(Export, CountsTheEntriesTheListingNeverShows) {
  TempDir dir;
  // Two entries have real dates, and one of these has no text at all: it still counts as an event.
  // The other two, 31 February and month 13, are the ones left out.
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", "B07041990 Friend born", "R0102     ", "S0231     never", "S1301     never",
                                               "zzzzzzzzzz", "zzzzzzzzzz"}));
  testing::ToolRun run = RunTool({"export", "--ics", dir / "KALVO.OWN", "-o", dir / "out.ics"});
  EXPECT_EQ(0, run.Status) << run.Err;
  // The whole output is compared, so no further message, such as one about converted lines, may
  // appear.
  EXPECT_EQ("kalvo-db export: 2 events from 1 file to " + dir / "out.ics" +
                "; 2 entries left out, whose date the listing never shows\n",
            run.Out);
  std::string text = ReadFileBytes(dir / "out.ics");
  EXPECT_EQ(std::string::npos, text.find("never"));
  // The head RFC 5545 asks for: its version and the product that wrote it.
  EXPECT_TRUE(text.starts_with("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//KALVO/PC II//kalvo-db 1.0//EN\r\n"
                               "CALSCALE:GREGORIAN\r\nBEGIN:VEVENT\r\n"))
      << text;
}

// An entry and the start of its event: a dated entry from its own year on, when it has one.
struct StartCase {
  const char* Name;
  const char* Line;
  // Without the CR, which the test adds.
  const char* Start;  // the DTSTART line
  friend void PrintTo(const StartCase& c, std::ostream* os) { *os << c.Name; }
};

// A dated entry starts in its own year if that is 1900 or later, and otherwise in 2000: 1760, no
// year and the incomplete "19  " all give 2000. A leap day moves to the next leap year, 1991 to
// 1992, and 1900 to 1904 because 1900 was none. With a wildcard the year is not used. In the last
// rows the weekday digits run from 1 for Sunday to 7 for Saturday, and 2 October 2000 was the
// first Monday of its month.
const StartCase kStarts[] = {
    {"OwnYear", "B07041990 Friend born", "DTSTART;VALUE=DATE:19900704"},
    {"FutureYear", "R12242027 Wedding", "DTSTART;VALUE=DATE:20271224"},
    {"Year1900", "S01011900 A new century", "DTSTART;VALUE=DATE:19000101"},
    {"BeforeNineteenHundred", "S12161760 Fire", "DTSTART;VALUE=DATE:20001216"},
    {"NoYear", "B0314     Sister born", "DTSTART;VALUE=DATE:20000314"},
    {"UnknownDigits", "S121619   The tower begun", "DTSTART;VALUE=DATE:20001216"},
    {"LeapDayOfALeapYear", "B02291996 Leap born", "DTSTART;VALUE=DATE:19960229"},
    {"LeapDayOfACommonYear", "B02291991 Leap born", "DTSTART;VALUE=DATE:19920229"},
    {"LeapDayOf1900", "B02291900 Leap born", "DTSTART;VALUE=DATE:19040229"},
    {"EveryMonthKeepsItsStart", "R??161995 Rent", "DTSTART;VALUE=DATE:20000116"},
    {"WeekdayOfADate", "R12161991 2Meet", "DTSTART;VALUE=DATE:19911216"},
    {"FirstMondayOfOctober", "R10??    2Meeting", "DTSTART;VALUE=DATE:20001002"},
    {"FirstSaturdayOfMarch", "R03??    7Market", "DTSTART;VALUE=DATE:20000304"},
    {"FirstSundayOfMay", "R05??    1Walk", "DTSTART;VALUE=DATE:20000507"},
};

class ExportStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(ExportStart, IsTheFirstListedDayFromItsYear) {
  TempDir dir;
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", GetParam().Line, "zzzzzzzzzz", "zzzzzzzzzz"}));
  testing::ToolRun run = RunTool({"export", "--ics", dir / "KALVO.OWN"});
  EXPECT_EQ(0, run.Status) << run.Err;
  // Exactly one DTSTART is expected, with the CR that LinesWith leaves on the line. Without -o the
  // calendar itself is in Out.
  EXPECT_EQ(std::vector<std::string>{std::string(GetParam().Start) + "\r"}, LinesWith(run.Out, "DTSTART"));
}

INSTANTIATE_TEST_SUITE_P(Entries, ExportStart, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.Name); });

// A calendar app shows an entry of 2027 from 2027 on, and on no day of 2026.
TEST(Export, AnEntryOfALaterYearIsNotInTheYearsBefore) {
  TempDir dir;
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", "R12242027 Wedding", "zzzzzzzzzz", "zzzzzzzzzz"}));
  testing::ToolRun run = RunTool({"export", "--ics", dir / "KALVO.OWN"});
  ASSERT_EQ(0, run.Status) << run.Err;
  icalcomponent* calendar = icalparser_parse_string(run.Out.c_str());
  ASSERT_NE(nullptr, calendar);
  icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
  ASSERT_NE(nullptr, event);
  // The rule is expanded from the event's own DTSTART, as a calendar app would do it, so a start
  // in 2000 would show up as the year 2000 here.
  icalrecur_iterator* it = icalrecur_iterator_new(
      icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)), icalcomponent_get_dtstart(event));
  std::vector<int> years;
  // Ends by count, as a yearly rule without an end would go on giving days.
  for (icaltimetype day = icalrecur_iterator_next(it); years.size() < 2; day = icalrecur_iterator_next(it)) {
    years.push_back(day.year);
  }
  icalrecur_iterator_free(it);
  icalcomponent_free(calendar);
  EXPECT_EQ((std::vector<int>{2027, 2028}), years);
}

// The texts of an event file, with every kind of control character: none but the TAB, which
// iCalendar's texts may hold, reaches the calendar, each is a blank, and kalvo-db reads its own
// export without a complaint.
TEST(Export, WritesEachControlCharacterAsABlank) {
  TempDir dir;
  // Six characters are to be replaced: 07h, 1Bh and 7Fh in the first entry, one C1 control, one
  // direction mark, and the ESC in the flag column of R0104. The TAB is not among them. Literals
  // are split where the next letter would be read as part of the hexadecimal escape.
  WriteFileBytes(dir / "KALVO.OWN",
                 CrLfLines({"!Mine", "R0101     Bell\x07 and escape \x1B[2J and delete\x7F", "R0102     C1 \xC2\x9B" "2J",
                            "R0103     Turned \xE2\x80\xAE" "around", "R0104    \x1B" "Flag", "R0105     Tab\tstop",
                            "zzzzzzzzzz", "zzzzzzzzzz"}));
  testing::ToolRun run = RunTool({"export", "--ics", dir / "KALVO.OWN", "-o", dir / "out.ics"});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_NE(std::string::npos, run.Out.find("kalvo-db export: 6 control characters (such as ESC) written as blanks"))
      << run.Out;
  std::string text = ReadFileBytes(dir / "out.ics");
  // CR and LF are control characters themselves, so the line ends are taken out before the search;
  // otherwise the first one would be found at once.
  std::string without_line_ends;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    without_line_ends += text.substr(start, end - start);
  }
  std::size_t control = FirstControl(without_line_ends);
  while (control != std::string::npos && without_line_ends[control] == '\t') control = FirstControl(without_line_ends, control + 1);
  EXPECT_EQ(std::string::npos, control) << text;
  // Each character becomes one blank and the blanks beside it stay: two after "Bell", and one at
  // the end where the DEL was.
  EXPECT_EQ(1u, LinesWith(text, "SUMMARY:Bell  and escape  [2J and delete ").size()) << text;
  EXPECT_EQ(1u, LinesWith(text, "SUMMARY:C1  2J").size()) << text;
  // The ESC stood in the flag column, so its blank comes in front of the text.
  EXPECT_EQ(1u, LinesWith(text, "SUMMARY: Flag").size()) << text;
  EXPECT_EQ(1u, LinesWith(text, "SUMMARY:Tab\tstop").size()) << text;  // a TAB is text in iCalendar
  // Status 0 also means that no warning was given.
  testing::ToolRun again = RunTool({"import", dir / "out.ics", "--into", dir.Path});
  EXPECT_EQ(0, again.Status) << again.Out << again.Err;
}

// Export, then import what it wrote into the same directory: every entry is there already,
// whatever its spelling of a wildcard, its trailing blanks or its code page.
TEST(Export, ImportedAgainAddsNothing) {
  TempDir dir;
  std::string own = CrLfLines({"!Mine", "B07041990 J\x81rgen born", "B07051990 J\xC3\xBCrgen born  ", "R0000     Never listed",
                               "R01      2Team meeting", "R0101     Bell\x07 rings", "R0102    *Star", "R021519   A fire",
                               "R12       Write the cards", "R??01     Pay the rent", "S0101     " + std::string(200, 'a'),
                               "S0101    C" + std::string(100, 'b'), "zzzzzzzzzz", "zzzzzzzzzz"});
  WriteFileBytes(dir / "KALVO.OWN", own);
  WriteFileBytes(dir / "KALVO.JAN", CrLfLines({"!January", "S??051776 Twelfth night", "zzzzzzzzzz", "zzzzzzzzzz"}));
  testing::ToolRun out = RunTool({"export", "--ics", dir / "KALVO.JAN", dir / "KALVO.OWN", "-o", dir / "out.ics"});
  ASSERT_EQ(0, out.Status) << out.Err;
  testing::ToolRun run = RunTool({"import", dir / "out.ics", "--into", dir.Path});
  EXPECT_EQ(0, run.Status) << run.Out << run.Err;
  // Nine entries of KALVO.OWN, without R0000, and the one in KALVO.JAN make ten. The last shows
  // that import looks into the month files too, not only into the file it writes.
  EXPECT_NE(std::string::npos, run.Out.find("KALVO.OWN: added 0 entries (0 lines), 10 entries already there; left as "
                                            "it is"))
      << run.Out;
  EXPECT_EQ(own, ReadFileBytes(dir / "KALVO.OWN"));
}

TEST(Export, WithoutKalvoReadsTheDirectoryTheProgramFallsBackOn) {
  TempDir dir;
  WriteFileBytes(dir / "data/kalvo/KALVO.OWN", CrLfLines({"!Mine", "R??01     Rent", "zzzzzzzzzz", "zzzzzzzzzz"}));
  kalvo::testing::MakeDirectory(dir / "elsewhere");
  // Neither a file nor KALVO is given. The environment and the working directory decide where to
  // look, so this needs a process of its own.
  ProgramRun run = testing::ToolProcess({"export", "--ics"});
  run.Env["XDG_DATA_HOME"] = dir / "data";
  run.Cwd = dir / "elsewhere";  // no month file here: the program would not read it
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(0, result.Status);
  EXPECT_NE(std::string::npos, result.Stdout.find("SUMMARY:Rent\r\n")) << result.Stdout;
}

// The user's own directory that is there but cannot be entered is passed over for the installed
// database, as the program passes over it.
TEST(Export, WithoutKalvoPassesOverAnOwnDirectoryThatCannotBeEntered) {
  TempDir dir;
  // The program will run as another user, who must be able to pass through the temporary directory
  // and read what is in it.
  std::filesystem::permissions(dir.Path, std::filesystem::perms::owner_all | std::filesystem::perms::others_read |
                                             std::filesystem::perms::others_exec);
  // The program is copied so that share/kalvo lies beside its bin directory; that is where the
  // installed database is looked for.
  kalvo::testing::CopyTree(KALVO_DB_PATH, dir / "bin/kalvo-db");
  WriteFileBytes(dir / "share/kalvo/KALVO.OWN", CrLfLines({"!Installed", "R??01     Installed", "zzzzzzzzzz", "zzzzzzzzzz"}));
  WriteFileBytes(dir / "data/kalvo/KALVO.OWN", CrLfLines({"!Mine", "R??01     Mine", "zzzzzzzzzz", "zzzzzzzzzz"}));
  // Only after the file in it is written, as the directory is closed from here on.
  std::filesystem::permissions(dir / "data/kalvo", std::filesystem::perms::none);
  kalvo::testing::MakeDirectory(dir / "elsewhere");
  ProgramRun run = testing::ToolProcess({"export", "--ics"});
  run.Program = dir / "bin/kalvo-db";
  run.Env["XDG_DATA_HOME"] = dir / "data";
  run.Cwd = dir / "elsewhere";
  // Permission bits do not hold back root, so with the test running as root the closed directory
  // would be entered after all.
  run.RunAsUid = kalvo::testing::UnprivilegedUser();
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find("SUMMARY:Installed\r\n")) << result.Stdout;
}

// iCalendar is the format there is: --ics may be given, and changes nothing.
TEST(Export, WritesICalendarWithoutIcsAsWithIt) {
  TempDir dir;
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"!Mine", "R??01     Rent", "zzzzzzzzzz", "zzzzzzzzzz"}));
  testing::ToolRun with = RunTool({"export", "--ics", dir / "KALVO.OWN"});
  testing::ToolRun without = RunTool({"export", dir / "KALVO.OWN"});
  EXPECT_EQ(0, without.Status) << without.Err;
  EXPECT_NE(std::string::npos, without.Out.find("SUMMARY:Rent\r\n")) << without.Out;
  // The UIDs alone are compared, as a sign that both runs wrote the same entries.
  EXPECT_EQ(LinesWith(with.Out, "UID:"), LinesWith(without.Out, "UID:"));
}

// The export imported into an empty directory lists these days as the bundled database does.
class RoundTrip : public ::testing::TestWithParam<const char*> {
 protected:
  // Runs once for all the days, because exporting and importing the whole database for each of
  // them would repeat the same work. The tests only read what it leaves.
  static void SetUpTestSuite() {
    Dir = new TempDir;
    std::vector<std::string> args = {"export", "--ics", "-o", *Dir / "kalvo.ics"};
    for (const char* month : kMonths) args.push_back(std::string(DATA_DIR) + "/KALVO." + month);
    args.push_back(std::string(DATA_DIR) + "/KALVO.OWN");
    ASSERT_EQ(0, RunTool(args).Status);
    // A directory of its own for the import, so that the target starts without event files.
    std::filesystem::create_directory(*Dir / "db");
    testing::ToolRun run = RunTool({"import", *Dir / "kalvo.ics", "--into", *Dir / "db"});
    ASSERT_EQ(0, run.Status) << run.Out << run.Err;
    // The import puts the entries of all thirteen files into KALVO.OWN, and the program still
    // wants month files beside it.
    WriteEmptyMonthFiles(*Dir / "db");
  }
  static void TearDownTestSuite() {
    // Deleting the TempDir belongs here, after the last day, since every test of the suite lists
    // from it.
    delete Dir;
    Dir = nullptr;
  }
  static TempDir* Dir;
};

TempDir* RoundTrip::Dir = nullptr;

TEST_P(RoundTrip, ListsTheDayAsTheOriginalFilesDo) {
  std::string original = ListedSections(ShortPathCopy(DATA_DIR), GetParam());
  // Makes sure that there is something to compare: two listings with bare headers would be equal
  // as well.
  EXPECT_GT(original.size(), 200u);
  // The entries come from one file now instead of thirteen, so this also holds the order within
  // the sections to that of the original files.
  EXPECT_EQ(original, ListedSections(*Dir / "db", GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Days, RoundTrip, ::testing::Values("0101", "0229", "0704", "1216", "1225"),
                         [](const auto& info) { return std::string("Day") + info.param; });

}  // namespace
}  // namespace kalvo::db
