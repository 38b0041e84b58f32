// Whole runs of the program whose standard output fails, or whose world changes while it waits at
// the pause: each ends promptly, with its status, never by a signal.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "support/installation.h"

namespace kalvo::testing {
namespace {

constexpr const char* kPrompt = "   >>> Hit \"Enter\" to Continue <<<   ";

enum class Stdout { Closed, PipeClosedEarly, DiskFull };

struct WriteFailureCase {
  const char* Name;
  Stdout Kind;
  std::vector<std::string> Words;
  bool UserNeverAnswers;  // stdin a pipe that stays open and silent
  int Expected;
  friend void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.Name; }
};

// Every place the output is flushed: at the end, before the help path's exit, before the read at a
// pause and at WAIT (where a user who never answers must not keep the run alive), and on the way
// through a listing longer than the output buffer.
const WriteFailureCase kWriteFailures[] = {
    {"ClosedAtHelp", Stdout::Closed, {"HELP"}, false, 9},
    {"ClosedAtPause", Stdout::Closed, {}, true, 9},
    {"ClosedAtWait", Stdout::Closed, {"WAIT", "NOPAUSE"}, true, 9},
    {"ClosedInLongListing", Stdout::Closed, {"NOPAUSE"}, false, 9},
    {"PipeAtHelp", Stdout::PipeClosedEarly, {"HELP"}, false, 32},
    {"PipeAtPause", Stdout::PipeClosedEarly, {}, true, 32},
    {"PipeAtWait", Stdout::PipeClosedEarly, {"WAIT", "NOPAUSE"}, true, 32},
    {"PipeInLongListing", Stdout::PipeClosedEarly, {"NOPAUSE"}, false, 32},
    {"FullAtHelp", Stdout::DiskFull, {"HELP"}, false, 28},
    {"FullAtPause", Stdout::DiskFull, {}, true, 28},
    {"FullAtWait", Stdout::DiskFull, {"WAIT", "NOPAUSE"}, true, 28},
    {"FullInLongListing", Stdout::DiskFull, {"NOPAUSE"}, false, 28},
};

class WriteFailure : public ::testing::TestWithParam<WriteFailureCase> {};

TEST_P(WriteFailure, EndsPromptlyWithItsErrorNumber) {
  const WriteFailureCase& c = GetParam();
  Installation installation;
  // 3000 listed lines: more than a page, and over 100 KB of output.
  WriteFileBytes(installation.Data + "/KALVO.DEC", DecemberRecords(3000));
  ProgramRun run = installation.Run(c.Words);
  run.StdinHeldOpen = c.UserNeverAnswers;
  run.StdoutClosed = c.Kind == Stdout::Closed;
  run.StdoutPipeClosedEarly = c.Kind == Stdout::PipeClosedEarly;
  if (c.Kind == Stdout::DiskFull) run.StdoutPath = "/dev/full";
  ProgramResult result = RunWhole(run);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_EQ(c.Expected, result.Status);
}

INSTANTIATE_TEST_SUITE_P(Stdout, WriteFailure, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& info) { return std::string(info.param.Name); });

struct PauseCase {
  const char* Name;
  bool RemoveDataDir;
  bool EndInput;
  int Signal;
  int Expected;
  friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.Name; }
};

const PauseCase kPauseCases[] = {
    {"InputEndsAtThePause", false, true, 0, 0},
    {"DataDirRemovedAtThePause", true, true, 0, 0},
    {"InterruptAtThePause", false, false, SIGINT, 255},
};

class AtThePause : public ::testing::TestWithParam<PauseCase> {};

// The run waits at its first pause, with most of both event files still unread, while the test
// ends its input, removes its data directory or interrupts it.
TEST_P(AtThePause, RunGoesOnOrEndsAsTheUserAsked) {
  const PauseCase& c = GetParam();
  Installation installation;
  // Over 100 KB: the month file's 16 KB buffer is refilled many times after the pause.
  WriteFileBytes(installation.Data + "/KALVO.DEC", DecemberRecords(3000));
  WriteFileBytes(installation.Data + "/KALVO.OWN", CrLfLines({"B1216     Own birthday", "R1216     Own reminder",
                                                               "S12161991 Own event", "S1231", "S1231"}));
  ProgramRun undisturbed = installation.Run({"NOCOLOR"});
  ProgramResult expected = RunWhole(undisturbed);  // empty input: every pause returns at once
  ASSERT_EQ(0, expected.Status);
  ASSERT_NE(std::string::npos, expected.Stdout.find(kPrompt));

  ProgramRun run = installation.Run({"NOCOLOR"});
  run.StdinHeldOpen = true;
  run.SignalWhenOutputHas = kPrompt;
  run.Signal = c.Signal;
  run.CloseStdinWhenOutputHas = c.EndInput;
  std::string data = installation.Data;
  if (c.RemoveDataDir) run.ActWhenOutputHas = [data] { std::filesystem::remove_all(data); };
  ProgramResult result = RunWhole(run);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_EQ(c.Expected, result.Status);
  if (c.RemoveDataDir) {
    EXPECT_FALSE(PathExists(data));
  }
  if (c.Signal == 0) {
    EXPECT_EQ(expected.Stdout, result.Stdout);
  } else {
    // Nothing after the prompt at which it was interrupted.
    std::size_t prompt_end = expected.Stdout.find(kPrompt) + std::string(kPrompt).size();
    EXPECT_EQ(expected.Stdout.substr(0, prompt_end), result.Stdout);
  }
}

INSTANTIATE_TEST_SUITE_P(Pause, AtThePause, ::testing::ValuesIn(kPauseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A start directory that may be entered but not read gives the run no handle to return by: it
// goes back by the directory's name, and when that name is gone by the end the run reports it.
class UnreadableStartDirectory : public ::testing::TestWithParam<bool> {};

TEST_P(UnreadableStartDirectory, IsReturnedToByItsName) {
  if (std::string missing = MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  const bool renamed_at_the_pause = GetParam();
  Installation installation;
  WriteFileBytes(installation.Data + "/KALVO.DEC", DecemberRecords(30));
  ProgramResult expected = RunWhole(installation.Run({"NOCOLOR"}));
  ASSERT_EQ(0, expected.Status);
  ASSERT_NE(std::string::npos, expected.Stdout.find(kPrompt));

  std::string start = installation.Root / "start";
  MakeDirectory(start);
  std::filesystem::permissions(start, std::filesystem::perms(0111));
  ProgramRun run = installation.Run({"NOCOLOR"});
  run.Cwd = start;
  run.RunAsUid = UnprivilegedUser();
  run.StdinHeldOpen = true;
  run.SignalWhenOutputHas = kPrompt;
  run.CloseStdinWhenOutputHas = true;
  if (renamed_at_the_pause) {
    run.ActWhenOutputHas = [start] { std::filesystem::rename(start, start + ".gone"); };
  }
  ProgramResult result = RunWhole(run);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(0, result.TermSignal);
  if (renamed_at_the_pause) {
    EXPECT_EQ(2, result.Status);  // ENOENT
    EXPECT_NE(std::string::npos, result.Stdout.find("Runtime error 2. Stack dump:\r\n")) << result.Stdout;
  } else {
    EXPECT_EQ(0, result.Status);
    EXPECT_EQ(expected.Stdout, result.Stdout);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, UnreadableStartDirectory, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "RenamedAtThePause" : "Kept");
});

struct NonBlockingCase {
  const char* Name;
  std::vector<std::string> Words;
  bool Stdout, Stdin;
  friend void PrintTo(const NonBlockingCase& c, std::ostream* os) { *os << c.Name; }
};

// A console that another program left non-blocking has not failed when it is full or has nothing
// to read yet: such runs once ended with "Runtime error 11" halfway through the listing.
const NonBlockingCase kNonBlockingCases[] = {
    {"SlowReaderOfANonBlockingPipe", {"NOCOLOR", "NOPAUSE"}, true, false},
    {"NonBlockingInputAtThePause", {"NOCOLOR"}, false, true},
};

class NonBlockingConsole : public ::testing::TestWithParam<NonBlockingCase> {};

TEST_P(NonBlockingConsole, WaitsForItAsForAnyOther) {
  const NonBlockingCase& c = GetParam();
  Installation installation;
  WriteFileBytes(installation.Data + "/KALVO.DEC", DecemberRecords(3000));  // over 100 KB of listing
  ProgramResult expected = RunWhole(installation.Run(c.Words));
  ASSERT_EQ(0, expected.Status);

  ProgramRun run = installation.Run(c.Words);
  run.StdoutNonBlocking = c.Stdout;
  run.StdinHeldOpen = c.Stdin;
  run.StdinNonBlocking = c.Stdin;
  // The user at a non-blocking terminal answers the first prompt by ending the input.
  run.SignalWhenOutputHas = c.Stdin ? kPrompt : "";
  run.CloseStdinWhenOutputHas = c.Stdin;
  ProgramResult result = RunWhole(run);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_EQ(0, result.Status);
  EXPECT_EQ(expected.Stdout, result.Stdout);
}

INSTANTIATE_TEST_SUITE_P(Console, NonBlockingConsole, ::testing::ValuesIn(kNonBlockingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::testing
