// Whole runs on a real pseudo-terminal: a coloured run leaves the terminal as it found it, and a
// terminal gets nothing else that a pipe does not get.
#include <gtest/gtest.h>

#include "support/expected_bytes.h"
#include "support/installation.h"
#include "support/pseudo_terminal.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::testing {
namespace {

const std::string kReset = "\x1b[0m";

std::string WorkedExample() { return std::string(GOLDEN_DIR) + "/worked-example-colour/data"; }

TerminalRun OnTerminal(const std::string& data, const std::vector<std::string>& words) {
  TerminalRun run;
  run.Program = TEST_PROGRAM_PATH;
  run.Args = words;
  run.Env = BaseEnvironment();
  run.Env["KALVO"] = data;
  run.Env["KALVO_TEST_CLOCK"] = kInstallationClock;
  run.Env["LC_ALL"] = "C";
  return run;
}

ProgramResult ThroughPipe(const std::string& data, const std::vector<std::string>& words) {
  TerminalRun like = OnTerminal(data, words);
  ProgramRun run;
  run.Program = like.Program;
  run.Args = like.Args;
  run.Env = like.Env;
  return RunWhole(run);
}

// A run that the pipe and the terminal both see to its end: the terminal gets the pipe's bytes
// and then, when the run wrote a colour, the reset (after a line end the last line lacked).
struct EndCase {
  const char* Name;
  std::vector<std::string> Words;
  int Status;
  const char* AfterPipeBytes;
  friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.Name; }
};

const EndCase kEndCases[] = {
    {"ListingEndsOnALineEnd", {"NOPAUSE"}, 0, "\x1b[0m"},
    {"HelpScreenGetsItsLineEndFirst", {"HELP"}, 0, "\r\n\x1b[0m"},
    {"UserErrorEndsOnTheHelpScreen", {"1332"}, 3, "\r\n\x1b[0m"},
    {"NoColorWritesNoReset", {"NOCOLOR", "NOPAUSE"}, 0, ""},
    {"NoColorHelpWritesNoReset", {"NOCOLOR", "HELP"}, 0, ""},
};

class TerminalEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(TerminalEnd, IsThePipesBytesThenTheReset) {
  ProgramResult pipe = ThroughPipe(WorkedExample(), GetParam().Words);
  ProgramResult terminal = RunOnTerminal(OnTerminal(WorkedExample(), GetParam().Words));
  ASSERT_FALSE(terminal.TimedOut);
  EXPECT_EQ(GetParam().Status, pipe.Status);
  EXPECT_EQ(GetParam().Status, terminal.Status);
  EXPECT_EQ(Spell(pipe.Stdout + GetParam().AfterPipeBytes), Spell(terminal.Stdout));
}

INSTANTIATE_TEST_SUITE_P(Runs, TerminalEnd, ::testing::ValuesIn(kEndCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(TerminalClear, ErasesAndHomesTheCursorWhereAPipeGetsTheEraseAlone) {
  ProgramResult pipe = ThroughPipe(WorkedExample(), {"CLEAR", "NOPAUSE"});
  ProgramResult terminal = RunOnTerminal(OnTerminal(WorkedExample(), {"CLEAR", "NOPAUSE"}));
  const std::string erase = "\x1b[2J", banner = "\x1b[0;1;33;46m\r\n";
  ASSERT_EQ(0u, pipe.Stdout.find(erase + banner)) << Spell(pipe.Stdout.substr(0, 20));
  ASSERT_EQ(0u, terminal.Stdout.find(erase + "\x1b[H" + banner)) << Spell(terminal.Stdout.substr(0, 20));
  EXPECT_EQ(Spell(pipe.Stdout.substr(erase.size()) + kReset), Spell(terminal.Stdout.substr(erase.size() + 3)));
}

// A listing long enough to pause, in a data directory of its own.
struct LongListing {
  LongListing() { WriteFileBytes(Dir / "KALVO.DEC", DecemberRecords(20)); }  // one pause
  TempDir Dir;
};

TEST(TerminalPause, EnterGoesOnAndTheRunEndsWithTheReset) {
  LongListing data;
  TerminalRun run = OnTerminal(data.Dir.Path, {});
  run.Typing = {{"Continue <<<   ", "\r"}};
  ProgramResult terminal = RunOnTerminal(run);
  ASSERT_FALSE(terminal.TimedOut);
  EXPECT_EQ(0, terminal.Status);
  EXPECT_TRUE(terminal.Stdout.ends_with(" That's all for KALVO! \x1b[33;40m\r\n" + kReset)) << Spell(terminal.Stdout);
}

TEST(TerminalPause, CtrlCEndsWith255AndALineEndBeforeTheReset) {
  LongListing data;
  TerminalRun run = OnTerminal(data.Dir.Path, {});
  run.Typing = {{"Continue <<<   ", "\x03"}};
  ProgramResult terminal = RunOnTerminal(run);
  ASSERT_FALSE(terminal.TimedOut);
  EXPECT_EQ(255, terminal.Status);
  // Black on black was the last colour: the user's typing would stay unseen without the reset.
  EXPECT_TRUE(terminal.Stdout.ends_with(">>> Hit \"Enter\" to Continue <<<   \x1b[30;40m\r\n" + kReset))
      << Spell(terminal.Stdout.substr(terminal.Stdout.size() - 60));
}

TEST(TerminalFatalError, TheReportEndsWithTheReset) {
  TempDir directory;
  TerminalRun run = OnTerminal(WorkedExample(), {"WAIT", "NOPAUSE"});
  run.StdinPath = directory.Path;  // the read of WAIT fails: EISDIR, 21
  ProgramResult terminal = RunOnTerminal(run);
  ASSERT_FALSE(terminal.TimedOut);
  EXPECT_EQ(21, terminal.Status);
  EXPECT_NE(std::string::npos, terminal.Stdout.find("Runtime error 21. Stack dump:\r\n")) << Spell(terminal.Stdout);
  EXPECT_TRUE(terminal.Stdout.ends_with("\r\n" + kReset)) << Spell(terminal.Stdout);
  EXPECT_EQ(terminal.Stdout.size() - kReset.size(), terminal.Stdout.find(kReset));  // once, at the very end
}

}  // namespace
}  // namespace kalvo::testing
