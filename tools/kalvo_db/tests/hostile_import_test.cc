// Calendar files made to crash, hang or swamp import, each run as a whole kalvo-db process that
// must end within its time and inside its address space, with its verdict; the personal file it
// imports into is left as it was, or gets only what the tame part of the file holds.
#include <gtest/gtest.h>

#include <functional>
#include <string>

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

// One hostile file and what it must hold to.
struct HostileCase {
  const char* Name;
  std::function<std::string(const std::string& dir)> Make;  // the file's bytes; dir may hold more it needs
  int Status;
  const char* Says;   // a piece of the report
  int Seconds = 10;   // the time it must end in
  long Megabytes = 128;  // the address space it gets
  bool StdinHeldOpen = false;  // stdin a terminal's stand-in that never answers
  friend void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.Name; }
};

const HostileCase kHostile[] = {
    {"MonthThirteen", [](const std::string&) { return Calendar(Event("DTSTART;VALUE=DATE:20251301\r\n")); }, 1,
     "its start (DTSTART) is no date: there is no month 13"},
    {"ZoneThatIsAFifo",
     [](const std::string& dir) {
       kalvo::testing::MakeFifo(dir + "/fifo");
       return Calendar(Event("DTSTART;TZID=../../../../../../../.." + dir + "/fifo:20250101T100000\r\n"));
     },
     1, "is neither defined in the file (VTIMEZONE) nor a zone name"},
    {"ZoneThatIsTheTerminal",
     [](const std::string&) { return Calendar(Event("DTSTART;TZID=/dev/stdin:20250101T100000\r\n")); }, 1,
     "\"/dev/stdin\" is neither defined in the file (VTIMEZONE) nor a zone name", 10, 128, true},
};

class HostileCalendar : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileCalendar, EndsInTimeAndSpaceWithItsVerdict) {
  const HostileCase& c = GetParam();
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be set for a build with AddressSanitizer, which reserves terabytes";
#endif
  TempDir dir;
  std::string own = CrLfLines({"!Mine", "B01011990 Ann born", "zzzzzzzzzz", "zzzzzzzzzz"});
  WriteFileBytes(dir / "KALVO.OWN", own);
  WriteFileBytes(dir / "hostile.ics", c.Make(dir.Path));
  kalvo::testing::ProgramRun run = testing::ToolProcess({"import", dir / "hostile.ics", "--into", dir.Path});
  run.TimeoutSeconds = c.Seconds;
  run.AddressSpaceLimit = c.Megabytes << 20;
  run.StdinHeldOpen = c.StdinHeldOpen;
  run.StderrToStdout = true;
  kalvo::testing::ProgramResult result = kalvo::testing::RunWhole(run);
  ASSERT_FALSE(result.TimedOut) << "still busy after " << c.Seconds << " s";
  ASSERT_EQ(0, result.TermSignal) << result.Stdout;
  EXPECT_EQ(c.Status, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(c.Says)) << result.Stdout;
  if (c.Status == 2) {
    EXPECT_EQ(own, ReadFileBytes(dir / "KALVO.OWN"));
  }
  std::cout << c.Name << ": at most " << result.MaxResidentKb << " KB resident\n";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileCalendar, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::db
