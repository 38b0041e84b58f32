// Calendar files and address books made to crash, hang or swamp import, each run as a whole kalvo-db process that
// must end within its time and inside its address space, with its verdict; the personal file it
// imports into is left as it was, or gets only what the tame part of the file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

using kalvo::testing::CrLfLines;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

std::string Calendar(const std::string& inside) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n" + inside + "END:VCALENDAR\r\n";
}

std::string Event(const std::string& properties) {
  return "BEGIN:VEVENT\r\nUID:x@example.org\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:x\r\n" + properties +
         "END:VEVENT\r\n";
}

// An address book of one card named Ann Lee holding these lines, of version 2.1 or 3.0.
std::string Card(const std::string& lines, const char* version = "3.0") {
  return std::string("BEGIN:VCARD\r\nVERSION:") + version + "\r\nFN:Ann Lee\r\n" + lines + "END:VCARD\r\n";
}

// The i-th of many different dates, as a card writes one ("14230415"): other days, other years.
std::string DateNumber(int i) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", 1000 + i / 336, 1 + i % 12, 1 + (i / 12) % 28);
  return date;
}

// Lines of a card, each made of its number.
std::string Repeated(int count, const std::function<std::string(int)>& line) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += line(i);
  return lines;
}

// What every calendar must hold to: 10 s of processor time and 30 s on the clock, as an address
// book; the program, libical and the system's zones it loads, and the 40 bytes for each byte of
// the file that import makes sure of before libical parses it.
constexpr int kCalendarCpuSeconds = 10;
constexpr int kCalendarSeconds = 30;
constexpr long kCalendarBaseMegabytes = 96;
constexpr long kCalendarBytesPerByte = 40;

// One hostile file and what it must hold to (a calendar's bounds unless it says otherwise).
struct HostileCase {
  const char* Name;
  std::function<std::string(const std::string& dir)> Make;  // the file's bytes; dir may hold more it needs
  int Status;
  const char* Says;   // a piece of the report
  int Seconds = kCalendarSeconds;   // the time on the clock it must end in: where it once hung for good
  long Megabytes = kCalendarBaseMegabytes;  // the address space it gets
  bool StdinHeldOpen = false;  // stdin a terminal's stand-in that never answers
  long BytesPerByte = kCalendarBytesPerByte;  // and this many bytes of address space more for each byte of the file
  int CpuSeconds = kCalendarCpuSeconds;  // the processor time it may take, whatever else the machine is doing; 0: no bound
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.Name; }
};

// What every address book must hold to: 10 s of processor time (a card of 160,000 dates once took
// 25), counted by the kernel, so that a machine busy with other work cannot fail it; two minutes
// on the clock for a run that waits on something (a card of 160,000 labelled dates, two seconds of
// work, has taken 31 beside other builds); and the program and its libraries, a line of the file
// taken apart (a megabyte of parameters), and 32 bytes for each byte of the file: the entries of a
// card of dates, each one line of an event file and its key, are several times the one line of
// the card that gives it.
constexpr int kCardCpuSeconds = 10;
constexpr int kCardSeconds = 120;
constexpr long kCardBaseMegabytes = 96;
constexpr long kCardBytesPerByte = 32;

// An address book's case, held to those bounds.
HostileCase AddressBook(const char* name, std::function<std::string()> make, int status, const char* says) {
  return {name, [make](const std::string&) { return make(); }, status, says, kCardSeconds, kCardBaseMegabytes, false,
          kCardBytesPerByte, kCardCpuSeconds};
}

// A rule of every day of every month, picked by its days: 2604 entries an event.
const std::string kEveryDayRule =
    "RRULE:FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYMONTHDAY=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,"
    "19,20,21,22,23,24,25,26,27,28,29,30,31;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\n";

std::string ZoneOfRule(const std::string& tzid, const std::string& rule) {
  return "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:STANDARD\r\nDTSTART:00010101T000000\r\n" + rule +
         "TZOFFSETFROM:+0000\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
}

// Every zone the system lists, or none where it lists none.
std::vector<std::string> SystemZoneNames() {
  std::vector<std::string> names;
  std::string table = kalvo::testing::ReadFileBytes("/usr/share/zoneinfo/zone.tab");
  for (std::size_t at = 0; at < table.size();) {
    std::size_t end = std::min(table.find('\n', at), table.size());
    std::string line = table.substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    names.push_back(line.substr(second + 1, line.find('\t', second + 1) - second - 1));
  }
  return names;
}

const HostileCase kHostile[] = {
    // A month past the 13 names of the month table (a crash), and month 00, a wildcard.
    {"MonthThirteen", [](const std::string&) { return Calendar(Event("DTSTART;VALUE=DATE:20251301\r\n")); }, 1,
     "its start (DTSTART) is no date: there is no month 13"},
    {"MonthZero", [](const std::string&) { return Calendar(Event("DTSTART;VALUE=DATE:20250001\r\n")); }, 1,
     "its start (DTSTART) is no date: there is no month 00"},
    // A TZID that libical would open as a path: a FIFO would hang it for good, the terminal wait.
    {"ZoneThatIsAFifo",
     [](const std::string& dir) {
       kalvo::testing::MakeFifo(dir + "/fifo");
       return Calendar(Event("DTSTART;TZID=../../../../../../../.." + dir + "/fifo:20250101T100000\r\n"));
     },
     1, "is neither defined in the file (VTIMEZONE) nor a zone name"},
    {"ZoneThatIsTheTerminal",
     [](const std::string&) { return Calendar(Event("DTSTART;TZID=/dev/stdin:20250101T100000\r\n")); }, 1,
     "\"/dev/stdin\" is neither defined in the file (VTIMEZONE) nor a zone name", kCalendarSeconds,
     kCalendarBaseMegabytes, true},
    // 340 bytes whose zone changes every minute from the year 1: libical would work out a billion changes.
    {"ZoneOfEveryMinute",
     [](const std::string&) {
       return Calendar(ZoneOfRule("M", "RRULE:FREQ=MINUTELY\r\n") + Event("DTSTART;TZID=M:20250101T120000\r\n"));
     },
     1, "its time zone \"M\" changes its offset more often than once a month"},
    // Zones that change monthly from the year 1, each within bounds, all of them past what a file works out.
    {"ZonesOfMonthlyChanges",
     [](const std::string&) {
       return Calendar(Repeated(10, [](int i) { return ZoneOfRule("Z" + std::to_string(i), "RRULE:FREQ=MONTHLY\r\n"); }) +
                       Repeated(10, [](int i) { return Event("DTSTART;TZID=Z" + std::to_string(i) + ":20250101T120000\r\n"); }));
     },
     1, "would take the changes of offset worked out for the file's zones past 50000"},
    // Every zone of the system named in one file: libical keeps each it loads.
    {"EveryZoneOfTheSystem",
     [](const std::string&) {
       std::vector<std::string> names = SystemZoneNames();
       names.resize(std::max<std::size_t>(names.size(), 100), "No/Such_Zone");
       return Calendar(Repeated(static_cast<int>(names.size()), [&](int i) {
         return Event("DTSTART;TZID=" + (names[i] == "No/Such_Zone" ? names[i] + std::to_string(i) : names[i]) +
                      ":20250101T120000\r\n");
       }));
     },
     1, "th zone of the system, and one file looks up 64 at most"},
    // 2,000 rules of every day by BYMONTH x BYMONTHDAY x BYDAY (0.58 MB): once 5.2 million lines.
    {"RulesOfEveryDay",
     [](const std::string&) {
       return Calendar(Repeated(2000, [](int) { return Event("DTSTART;VALUE=DATE:20250101\r\n" + kEveryDayRule); }));
     },
     1, "it would take 2562 entries (it is on every day of the year), and one event takes 84 at most"},
    // 700 rules of a weekday line for each day of every month (84 entries each): one import takes 50,000.
    {"RulesPastTheImportsEntries",
     [](const std::string&) {
       return Calendar(Repeated(700, [](int i) {
         return "BEGIN:VEVENT\r\nSUMMARY:x" + std::to_string(i) +
                "\r\nDTSTART;VALUE=DATE:20250101\r\nRRULE:FREQ=WEEKLY;BYDAY=SU,MO,TU,WE,TH,FR,SA\r\nEND:VEVENT\r\n";
       }));
     },
     1, "this event and 104 more events after it: one import takes 50000 entries at most"},
    // Rules that end after two billion times, from 1900.
    {"CountsOfBillions",
     [](const std::string&) {
       return Calendar(Repeated(200, [](int) { return Event("DTSTART;VALUE=DATE:19000101\r\nRRULE:FREQ=DAILY;COUNT=2000000000\r\n"); }));
     },
     1, "it ends after 2000000000 times, and import counts 10000 of them: it is listed after its end too"},
    // A length of years, which libical adds a month at a time.
    {"LengthOfYears",
     [](const std::string&) {
       return Calendar(Repeated(1000, [](int) { return Event("DTSTART:20240101T000000Z\r\nDURATION:P999999999999999999W\r\n"); }));
     },
     1, "it lasts over a million days"},
    // Components inside each other, 100,000 deep.
    {"DeepNesting",
     [](const std::string&) {
       return Calendar("BEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART;VALUE=DATE:20250101\r\n" +
                       Repeated(100000, [](int) { return std::string("BEGIN:X-A\r\n"); }) +
                       Repeated(100000, [](int) { return std::string("END:X-A\r\n"); }) + "END:VEVENT\r\n");
     },
     0, "1 event read, 1 entry to import"},
    // More than libical has room for: refused before it starts, in order, and nothing changes (the
    // address space of a calendar without its bytes of the file).
    {"MoreThanMemoryHolds",
     [](const std::string&) {
       return Calendar(Repeated(60000, [](int i) {
         return Event("DTSTART;VALUE=DATE:20250101\r\nDESCRIPTION:" + std::to_string(i) + "\r\n");
       }));
     },
     2, "kalvo-db: out of memory; the file being worked on is as it was", kCalendarSeconds,
     kCalendarBaseMegabytes, false, 0},
    // libical's own regression file of a failing malloc (NUL bytes, garbled text).
    {"LibicalsMallocRegression",
     [](const std::string&) { return kalvo::testing::ReadFileBytes(std::string(FIXTURES_DIR) + "/real/libical__malloc.ics"); },
     2, "error: the control character 00h, which no content line holds; nothing of this file is imported"},
    // Address books (import tells them by their first line), bound by their size.
    AddressBook("CardOf160000Dates",
                [] { return Card(Repeated(160000, [](int i) { return "BDAY:" + DateNumber(i) + "\r\n"; })); }, 0,
                "1 card read, 160000 entries to import"),
    AddressBook("CardOf160000LabelledDates",
                [] {
                  return Card(Repeated(160000, [](int i) {
                    std::string item = "item" + std::to_string(i);
                    return item + ".X-ABDATE:" + DateNumber(i) + "\r\n" + item + ".X-ABLabel:L" + std::to_string(i) +
                           "\r\n";
                  }));
                },
                0, "1 card read, 160000 entries to import"),
    AddressBook("LabelOfAHundredKilobytesFor160000Dates",
                [] {
                  return Card(Repeated(160000, [](int i) { return "item1.X-ABDATE:" + DateNumber(i) + "\r\n"; }) +
                              "item1.X-ABLabel:" + std::string(100000, 'L') + "\r\n");
                },
                1, "its entry's text is 100009 bytes, more than one line of an event file holds (245)"),
    AddressBook("NameOfNearlyAMegabyteFor50000Dates",
                [] {
                  std::string card = Card(Repeated(50000, [](int i) { return "BDAY:" + DateNumber(i) + "\r\n"; }));
                  return card.replace(card.find("Ann Lee"), 7, std::string((1 << 20) - 16, 'n'));
                },
                1, "1 card read, 0 entries to import; 50000 dates left out"),
    AddressBook("TwoHundredThousandCards",
                [] {
                  return Repeated(200000, [](int i) {
                    return "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Person " + std::to_string(i) + "\r\nBDAY:" +
                           DateNumber(i) + "\r\nEND:VCARD\r\n";
                  });
                },
                0, "200000 cards read, 200000 entries to import"),
    AddressBook("LineFoldedHalfAMillionTimes",
                [] {
                  return Card("NOTE:x" + Repeated(500000, [](int) { return "\r\n x"; }) + "\r\nBDAY:19900101\r\n");
                },
                0, "1 card read, 1 entry to import"),
    AddressBook("LineWithoutItsColonFoldedAMillionTimes",
                [] {
                  return Card("NOTE;ENCODING=QUOTED-PRINTABLE" + Repeated(1000000, [](int) { return "\r\n x"; }) +
                                  "=\r\nBDAY:19900101\r\n",
                              "2.1");
                },
                1, "1 card read, 1 entry to import"),
    AddressBook("SoftBreaksAThirdOfAMillionTimes",
                [] {
                  return Card("NOTE;ENCODING=QUOTED-PRINTABLE:" + Repeated(330000, [](int) { return "x=\r\n"; }) +
                                  "x\r\nBDAY:19900101\r\n",
                              "2.1");
                },
                0, "1 card read, 1 entry to import"),
    AddressBook("HalfAMillionParameters",
                [] { return Card("X-P" + Repeated(500000, [](int) { return ";a"; }) + ":v\r\nBDAY:19900101\r\n"); }, 0,
                "1 card read, 1 entry to import"),
    AddressBook("160000LinesThatAreNoProperty",
                [] { return Card("BDAY:19900101\r\n" + Repeated(160000, [](int) { return "no property here\r\n"; })); },
                1, "hostile.ics:160004: warning: the line \"no property here\" of the card of Ann Lee is no property"),
    AddressBook("CardsNested300000Deep",
                [] {
                  return Repeated(300000, [](int) { return "BEGIN:VCARD\r\n"; }) +
                         Repeated(300000, [](int) { return "END:VCARD\r\n"; });
                },
                0, "1 card read, 0 entries to import"),
};

class HostileImport : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileImport, EndsInTimeAndSpaceWithItsVerdict) {
  const HostileCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set for a build with AddressSanitizer, which reserves terabytes";
#endif
  TempDir dir;
  std::string own = CrLfLines({"!Mine", "B01011990 Ann born", "zzzzzzzzzz", "zzzzzzzzzz"});
  WriteFileBytes(dir / "KALVO.OWN", own);
  std::string bytes = c.Make(dir.Path);
  WriteFileBytes(dir / "hostile.ics", bytes);
  kalvo::testing::ProgramRun run = testing::ToolProcess({"import", dir / "hostile.ics", "--into", dir.Path});
  run.TimeoutSeconds = c.Seconds;
  run.AddressSpaceLimit = (c.Megabytes << 20) + c.BytesPerByte * static_cast<long>(bytes.size());
  run.StdinHeldOpen = c.StdinHeldOpen;
  run.CpuSeconds = c.CpuSeconds;
  run.StderrToStdout = true;
  kalvo::testing::ProgramResult result = kalvo::testing::RunWhole(run);
  ASSERT_FALSE(result.TimedOut) << "still busy after " << c.Seconds << " s";
  ASSERT_FALSE(result.CpuLimitReached) << "still at work after " << c.CpuSeconds << " s of processor time";
  ASSERT_EQ(0, result.TermSignal) << result.Stdout;
  EXPECT_EQ(c.Status, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(c.Says)) << result.Stdout;
  if (c.Status == 2) {
    EXPECT_EQ(own, ReadFileBytes(dir / "KALVO.OWN"));
  }
  std::cout << c.Name << ": " << bytes.size() << " bytes, at most " << result.MaxResidentKb << " KB resident\n";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileImport, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::db
