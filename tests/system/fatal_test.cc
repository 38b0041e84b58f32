// Whole runs that end on a fault: each ends promptly with its status, never by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <utility>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::testing {
namespace {

class Faults : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyTree(TEST_PROGRAM_PATH, dir_ / "bin/VUDORER2.EXE");
    WriteFileBytes(dir_ / "data/KALVO.DEC", CrLfLines({"S12161760 Fire", "zzzzzzzzzz", "zzzzzzzzzz"}));
    run_.Program = dir_ / "bin/VUDORER2.EXE";
    run_.Env = BaseEnvironment();
    run_.Env["KALVO"] = dir_ / "data";
    run_.Env["KALVO_TEST_CLOCK"] = "1991-12-16 10:00:00";
    run_.TimeoutSeconds = 20;
  }
  TempDir dir_;
  ProgramRun run_;
};

TEST_F(Faults, FullDiskEndsWith28) {
  run_.StdoutPath = "/dev/full";
  ProgramResult result = RunWhole(run_);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_EQ(28, result.Status);
}

TEST_F(Faults, InterruptWhileWaitingForEnterEndsWith255) {
  run_.Args = {"WAIT", "NOCOLOR"};
  run_.StdinHeldOpen = true;
  run_.SignalWhenOutputHas = "Continue <<<   ";
  run_.Signal = SIGINT;
  ProgramResult result = RunWhole(run_);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(255, result.Status);
  EXPECT_EQ(0, result.TermSignal);
  std::string tail = "That's all for KALVO!    >>> Hit \"Enter\" to Continue <<<   ";
  ASSERT_GE(result.Stdout.size(), tail.size());
  EXPECT_EQ(tail, result.Stdout.substr(result.Stdout.size() - tail.size()));  // nothing more was printed
}

// The report reads the addresses of the program's own image: the shipped build, with the C++
// runtime linked in, as well as the test build.
struct BuildCase {
  const char* Name;
  const char* Program;
  friend void PrintTo(const BuildCase& c, std::ostream* os) { *os << c.Name; }
};

const BuildCase kBuilds[] = {{"TestBuild", TEST_PROGRAM_PATH}, {"ShippedBuild", PROGRAM_PATH}};

class FaultsOfEachBuild : public Faults, public ::testing::WithParamInterface<BuildCase> {};

// Where a function lies in a program's image, from its symbol table: its first byte's offset and
// its size.
std::pair<unsigned long, unsigned long> SymbolOf(const std::string& program, const std::string& name) {
  ProgramRun nm;
  nm.Program = NM_PATH;
  nm.Args = {"-P", "--defined-only", program};
  nm.Env = BaseEnvironment();
  std::istringstream lines(RunWhole(nm).Stdout);
  for (std::string symbol, type, start, size; lines >> symbol >> type >> start;) {
    std::getline(lines, size);
    if (symbol == name) return {std::stoul(start, nullptr, 16), size.empty() ? 0 : std::stoul(size, nullptr, 16)};
  }
  return {0, 0};
}

TEST_P(FaultsOfEachBuild, FailedReadReportsTheErrorAndTheActiveCalls) {
  CopyTree(GetParam().Program, dir_ / "bin/VUDORER2.EXE");
  // The shipped build reads the real clock (pinned from outside with libfaketime, if at all), so
  // every month's file is there whatever today is.
  if (GetParam().Program == std::string(PROGRAM_PATH)) run_.Env.erase("KALVO_TEST_CLOCK");
  for (const char* month : {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV"})
    WriteFileBytes(dir_ / (std::string("data/KALVO.") + month), CrLfLines({"zzzzzzzzzz", "zzzzzzzzzz"}));
  run_.Args = {"WAIT", "NOCOLOR"};
  run_.StdinPath = dir_.Path;  // reading a directory fails with EISDIR
  ProgramResult result = RunWhole(run_);
  EXPECT_EQ(21, result.Status);
  std::size_t report = result.Stdout.find("Runtime error 21. Stack dump:\r\n");
  ASSERT_NE(std::string::npos, report);
  std::string calls = result.Stdout.substr(report + 31);
  EXPECT_TRUE(std::regex_match(calls, std::regex("([0-9A-F]{4}:[0-9A-F]{4}\r\n){2,}"))) << calls;
  // The outermost call is main's: the C library's start-up code that called main is not shown.
  auto [main_start, main_size] = SymbolOf(GetParam().Program, "main");
  ASSERT_NE(0u, main_size);
  ASSERT_GE(calls.size(), 11u);
  std::string last = calls.substr(calls.size() - 11, 9);
  unsigned long offset = std::stoul(last.substr(0, 4), nullptr, 16) << 16 | std::stoul(last.substr(5, 4), nullptr, 16);
  EXPECT_GE(offset, main_start) << calls;
  EXPECT_LE(offset, main_start + main_size) << calls;  // a call that never returns may end main
}

INSTANTIATE_TEST_SUITE_P(Builds, FaultsOfEachBuild, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.Name); });

// A read error in an event file comes after the lines already written: the report follows the
// greeting it interrupts instead of standing alone. /proc/self/mem is a regular file that every
// read at its start fails with EIO.
TEST_F(Faults, AFailedEventFileReadFollowsTheLinesBeforeIt) {
  std::filesystem::create_symlink("/proc/self/mem", dir_ / "data/KALVO.OWN");
  run_.Args = {"NOCOLOR"};
  ProgramResult result = RunWhole(run_);
  EXPECT_EQ(5, result.Status);
  std::size_t greeting = result.Stdout.find("Good Morning!  Today is Monday, December 16, 1991");
  std::size_t report = result.Stdout.find("Runtime error 5. Stack dump:\r\n");
  ASSERT_NE(std::string::npos, greeting) << result.Stdout;
  ASSERT_NE(std::string::npos, report) << result.Stdout;
  EXPECT_LT(greeting, report);
}

}  // namespace
}  // namespace kalvo::testing
