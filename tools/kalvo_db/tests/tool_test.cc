// kalvo-db as a whole process: its help, its statuses, and that what check reports is what the
// listing program does with the same file.
#include <gtest/gtest.h>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

using kalvo::testing::CrLfLines;
using kalvo::testing::ProgramResult;
using kalvo::testing::ProgramRun;
using kalvo::testing::RunWhole;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// In this namespace a plain testing:: means kalvo::db::testing, so gtest's own names have to be
// written with a leading ::, as in ::testing::TestWithParam.
ProgramResult RunDb(const std::vector<std::string>& args) { return testing::RunToolProcess(args); }

// A command and what its help begins with.
struct HelpCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Begins;
  // gtest calls this to print the parameter; without it a failing case would be shown as the raw
  // bytes of the struct.
  friend void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.Name; }
};

const HelpCase kHelpCases[] = {
    {"Tool", {"--help"}, "Usage: kalvo-db COMMAND"},
    {"ToolShort", {"-h"}, "Usage: kalvo-db COMMAND"},
    {"Check", {"check", "--help"}, "Usage: kalvo-db check [FILE...]"},
    {"CheckShort", {"check", "-h"}, "Usage: kalvo-db check [FILE...]"},
    {"Fix", {"fix", "--help"}, "Usage: kalvo-db fix [--dry-run] [--own-copy] [--from-encoding CP] [FILE...]"},
    {"Add", {"add", "--help"}, "Usage: kalvo-db add [--weekday N] [--own-copy] [FILE] TYPE MMDD [YEAR] TEXT..."},
    {"Import", {"import", "--help"}, "Usage: kalvo-db import FILE... [--into DIR]"},
    {"Export", {"export", "--help"}, "Usage: kalvo-db export [--ics] [--all] [FILE...] [-o OUT]"},
    {"Init", {"init", "--help"}, "Usage: kalvo-db init [DIR]"},
};

class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, IsWrittenToStandardOutputWithStatusZero) {
  ProgramResult result = RunDb(GetParam().Args);
  EXPECT_EQ(0, result.Status);
  // Offset 0 means that the help starts with the usage line. The same words further down would
  // give a larger offset, and missing words npos, so both fail.
  EXPECT_EQ(0u, result.Stdout.find(GetParam().Begins)) << result.Stdout;
}

// The help is read in a terminal of 80 columns.
TEST_P(Help, FitsEightyColumns) {
  std::string help = RunDb(GetParam().Args).Stdout;
  // The pieces come without their LF, so a line of exactly 80 bytes still passes. Bytes are
  // counted, which equals columns as long as the help is plain ASCII.
  for (const std::string& line : testing::LinesWith(help, "")) EXPECT_LE(line.size(), 80u) << line;
}

// The case's Name becomes part of the test's name, so it must be unique in its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, Help, ::testing::ValuesIn(kHelpCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Tool, TellsItsVersion) {
  ProgramResult result = RunDb({"--version"});
  EXPECT_EQ(0, result.Status);
  EXPECT_EQ("kalvo-db 1.0\n", result.Stdout);
}

TEST(Tool, BadUsageIsStatusTwoWithNothingOnStandardOutput) {
  // The first element spells out its type because the braced lists after it give the compiler
  // nothing to deduce the range's element type from. It is also the case of no command at all.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"frobnicate"}, {"check", "--strict", "x"}, {"fix", "--from-encoding", "EBCDIC"},
        {"add", "B", "0314"}, {"add", "KALVO.OWN", "B", "0314", "1950"}}) {
    ProgramResult result = RunDb(args);
    EXPECT_EQ(2, result.Status) << (args.empty() ? "" : args[0]);
    EXPECT_EQ("", result.Stdout);
  }
  // Run in the test process this time, because RunTool hands back Err as a string apart from Out
  // and the whole message can be compared.
  testing::ToolRun run = testing::RunTool({"frobnicate"});
  EXPECT_EQ("kalvo-db: unknown command 'frobnicate'\nTry 'kalvo-db --help'.\n", run.Err);
}

// On a full disk, or to a reader that has gone (| head): status 2, never the end by a signal.
TEST(Tool, AReportThatCannotBeWrittenIsStatusTwo) {
  ProgramRun run = testing::ToolProcess({"check", std::string(DATA_DIR) + "/KALVO.OWN"});
  // On Linux a write to /dev/full fails with ENOSPC, which stands in for the full disk.
  run.StdoutPath = "/dev/full";
  EXPECT_EQ(2, RunWhole(run).Status);
  ProgramRun piped = testing::ToolProcess({"check", std::string(DATA_DIR) + "/KALVO.OWN"});
  piped.StdoutPipeClosedEarly = true;
  ProgramResult result = RunWhole(piped);
  // Writing to a pipe without a reader raises SIGPIPE, which ends a process by default. The signal
  // is therefore checked apart from the status.
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_EQ(2, result.Status);
}

// What check says of a month file without closing lines is what the listing then shows: not its
// last two lines; and once fix has added them, every line is listed.
TEST(Tool, CheckTellsWhatTheListingLosesAndFixGetsItBack) {
  TempDir dir;
  std::string path = dir / "KALVO.MAR";
  // Four lines and no closing ones: the program takes the last two, Sister and Brother, for the
  // closing lines, and only Einstein is left to list.
  WriteFileBytes(path, CrLfLines({"!March", "B03141879 Einstein born", "B03141950 Sister born",
                                  "B03141960 Brother born"}));
  ProgramResult check = RunDb({"check", path});
  EXPECT_EQ(1, check.Status);
  EXPECT_NE(std::string::npos, check.Stdout.find(path + ":4: warning: the file does not end with its two closing "
                                                        "lines (ten 'z' each): line 4 \"B03141960 Brother born\" is "
                                                        "never listed; line 3 \"B03141950 Sister born\" is not "
                                                        "listed either when this file is read alone or ends last"))
      << check.Stdout;
  // Listed before the file is changed, as proof that the warning describes what really happens.
  std::string before = testing::ListDayByProgram(dir.Path, "0314");
  EXPECT_NE(std::string::npos, before.find("In 1879 Einstein born")) << before;
  EXPECT_EQ(std::string::npos, before.find("Sister")) << before;
  EXPECT_EQ(std::string::npos, before.find("Brother")) << before;

  // ASSERT, because a listing of an unchanged file would tell nothing more.
  ASSERT_EQ(0, RunDb({"fix", path}).Status);
  // Status 0 after the earlier 1: the rewritten file gives check nothing left to warn about.
  EXPECT_EQ(0, RunDb({"check", path}).Status);
  std::string after = testing::ListDayByProgram(dir.Path, "0314");
  EXPECT_NE(std::string::npos, after.find("In 1879 Einstein born")) << after;
  EXPECT_NE(std::string::npos, after.find("In 1950 Sister born")) << after;
  EXPECT_NE(std::string::npos, after.find("In 1960 Brother born")) << after;
}

// An LF-only personal file is one line to the program: its entries never show until fix.
TEST(Tool, AnLfOnlyFileListsNothingUntilFixed) {
  TempDir dir;
  // A well-formed March file without entries, so that whatever is listed for 14 March can only
  // come from the personal file.
  WriteFileBytes(dir / "KALVO.MAR", CrLfLines({"!March", "zzzzzzzzzz", "zzzzzzzzzz"}));
  std::string own = dir / "KALVO.OWN";
  // Written without CrLfLines, which would end the lines with CR LF. Even the closing lines are
  // there, so the line ends are the one thing wrong.
  WriteFileBytes(own, "B03141950 Sister born\nR0314     Call her\nzzzzzzzzzz\nzzzzzzzzzz\n");
  ProgramResult check = RunDb({"check", own});
  EXPECT_EQ(1, check.Status);
  EXPECT_NE(std::string::npos, check.Stdout.find(own + ":1: warning: LF-only line ends")) << check.Stdout;
  std::string before = testing::ListDayByProgram(dir.Path, "0314");
  EXPECT_EQ(std::string::npos, before.find("Sister")) << before;
  EXPECT_EQ(std::string::npos, before.find("Call her")) << before;

  ASSERT_EQ(0, RunDb({"fix", own}).Status);
  std::string after = testing::ListDayByProgram(dir.Path, "0314");
  EXPECT_NE(std::string::npos, after.find("In 1950 Sister born")) << after;
  EXPECT_NE(std::string::npos, after.find("Call her")) << after;
}

}  // namespace
}  // namespace kalvo::db
