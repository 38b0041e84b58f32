// Whole runs on a real pseudo-terminal: a coloured run leaves the terminal as it found it, and a
// terminal gets nothing else that a pipe does not get; and the colours the terminal is put back to
// after a stop.
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <map>

#include "support/expected_bytes.h"
#include "system/terminal.h"
#include "support/installation.h"
#include "support/pseudo_terminal.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::testing {
namespace {

const std::string kReset = "\x1b[0m";

std::string WorkedExample() { return ShortPathCopy(std::string(GOLDEN_DIR) + "/worked-example-colour/data"); }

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

// The locale variables as the C library reads them for LC_CTYPE (LC_ALL, then LC_CTYPE, then
// LANG; an empty one as unset), and whether the run writes the notice's symbols in UTF-8.
struct LocaleCase {
  const char* Name;
  std::map<std::string, std::string> Variables;
  bool Utf8;
  friend void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.Name; }
};

const LocaleCase kLocaleCases[] = {
    {"NoneIsTheCLocale", {}, false},
    {"LangAlone", {{"LANG", "C.UTF-8"}}, true},
    {"LcCtypeOverLang", {{"LC_CTYPE", "C.UTF-8"}, {"LANG", "C"}}, true},
    {"LcAllOverBoth", {{"LC_ALL", "C"}, {"LC_CTYPE", "C.UTF-8"}, {"LANG", "C.UTF-8"}}, false},
    {"EmptyLcAllIsUnset", {{"LC_ALL", ""}, {"LANG", "C.UTF-8"}}, true},
    {"EmptyLcCtypeIsUnset", {{"LC_CTYPE", ""}, {"LANG", "C.UTF-8"}}, true},
    {"PosixIsTheCLocale", {{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}}, false},
    {"LcCtypePosixOverLang", {{"LC_CTYPE", "POSIX"}, {"LANG", "C.UTF-8"}}, false},
    {"UnknownLocaleIsNone", {{"LANG", "xx_NOWHERE.UTF-8"}}, false},
};

class LocaleVariables : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleVariables, DecideTheNoticesCharacters) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "needs the C.UTF-8 locale";
  std::setlocale(LC_CTYPE, "C");
  TerminalRun like = OnTerminal(WorkedExample(), {"NOCOLOR"});
  ProgramRun run;
  run.Program = like.Program;
  run.Args = like.Args;
  run.Env = like.Env;
  run.Env.erase("LC_ALL");
  for (const auto& [name, value] : GetParam().Variables) run.Env[name] = value;
  ProgramResult result = RunWhole(run);
  ASSERT_EQ(0, result.Status);
  EXPECT_EQ(GetParam().Utf8, result.Stdout.find("\xC2\xAB") != std::string::npos) << Spell(result.Stdout);
  EXPECT_EQ(!GetParam().Utf8, result.Stdout.find("\xAE") != std::string::npos) << Spell(result.Stdout);
}

INSTANTIATE_TEST_SUITE_P(Runs, LocaleVariables, ::testing::ValuesIn(kLocaleCases),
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

const std::string kPrompt = "   >>> Hit \"Enter\" to Continue <<<   ";
const std::string kBlackOnBlack = "\x1b[30;40m";

std::vector<std::string> WordsFor(bool colour) { return colour ? std::vector<std::string>{} : std::vector<std::string>{"NOCOLOR"}; }

// The bytes of an undisturbed run through a pipe up to the end of its first pause's prompt.
std::string UpToThePrompt(const std::string& all, bool colour) {
  std::string end = kPrompt + (colour ? kBlackOnBlack : "");
  std::size_t at = all.find(end);
  EXPECT_NE(std::string::npos, at) << Spell(all);
  return all.substr(0, at == std::string::npos ? 0 : at + end.size());
}

// A signal at the pause that ends the run: on the terminal after the reset, and by the signal.
struct EndingSignalCase {
  const char* Name;
  int Signal;
  const char* Keys;  // typed instead of sent with kill
  bool Colour;
  friend void PrintTo(const EndingSignalCase& c, std::ostream* os) { *os << c.Name; }
};

const EndingSignalCase kEndingSignals[] = {
    {"Terminate", SIGTERM, "", true},
    {"HangUp", SIGHUP, "", true},  // the terminal stays open: the signal is the only cause
    {"Quit", SIGQUIT, "", true},
    {"CtrlBackslash", SIGQUIT, "\x1c", true},
    {"TerminateWithoutColour", SIGTERM, "", false},
};

class EndingSignal : public ::testing::TestWithParam<EndingSignalCase> {};

TEST_P(EndingSignal, ResetsTheTerminalAndEndsByTheSignal) {
  const EndingSignalCase& c = GetParam();
  LongListing data;
  std::vector<std::string> words = WordsFor(c.Colour);
  ProgramResult undisturbed = ThroughPipe(data.Dir.Path, words);
  TerminalRun run = OnTerminal(data.Dir.Path, words);
  TypedInput at_pause{kPrompt, c.Keys};
  if (*c.Keys == '\0') at_pause.Signal = c.Signal;
  run.Typing = {at_pause};
  ProgramResult terminal = RunOnTerminal(run);
  ASSERT_FALSE(terminal.TimedOut);
  EXPECT_EQ(c.Signal, terminal.TermSignal);
  EXPECT_EQ(-1, terminal.Status);
  std::string reset = c.Colour ? "\r\n" + kReset : "";
  EXPECT_EQ(Spell(UpToThePrompt(undisturbed.Stdout, c.Colour) + reset), Spell(terminal.Stdout));
}

INSTANTIATE_TEST_SUITE_P(AtThePause, EndingSignal, ::testing::ValuesIn(kEndingSignals),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(EndingSignal, IgnoredFromTheStartStaysIgnored) {
  LongListing data;
  ProgramResult undisturbed = ThroughPipe(data.Dir.Path, {});
  TerminalRun run = OnTerminal(data.Dir.Path, {});
  run.IgnoredSignals = {SIGHUP};  // nohup
  TypedInput hang_up{kPrompt, ""};
  hang_up.Signal = SIGHUP;
  run.Typing = {hang_up, {kPrompt, "\r"}};
  ProgramResult terminal = RunOnTerminal(run);
  ASSERT_FALSE(terminal.TimedOut);
  EXPECT_EQ(0, terminal.Status);
  EXPECT_EQ(Spell(undisturbed.Stdout + kReset), Spell(terminal.Stdout));
}

// Through a pipe the same signals find the program as they always did: the bytes up to the prompt
// and nothing after them, and the signal's own end or stop.
struct PipeSignalCase {
  const char* Name;
  int Signal;
  friend void PrintTo(const PipeSignalCase& c, std::ostream* os) { *os << c.Name; }
};

const PipeSignalCase kPipeSignals[] = {
    {"Terminate", SIGTERM}, {"HangUp", SIGHUP}, {"Quit", SIGQUIT}, {"Stop", SIGTSTP}};

class PipeSignal : public ::testing::TestWithParam<PipeSignalCase> {};

TEST_P(PipeSignal, AddsNothing) {
  const PipeSignalCase& c = GetParam();
  LongListing data;
  ProgramResult undisturbed = ThroughPipe(data.Dir.Path, {});
  ASSERT_EQ(0, undisturbed.Status);
  TerminalRun like = OnTerminal(data.Dir.Path, {});
  ProgramRun run;
  run.Program = like.Program;
  run.Env = like.Env;
  run.StdinHeldOpen = true;
  run.SignalWhenOutputHas = kPrompt + kBlackOnBlack;
  run.Signal = c.Signal;
  if (c.Signal == SIGTSTP) {
    // Continued, it finds the end of its input at the pause and lists the rest.
    run.ContinueWhenStopped = true;
    run.CloseStdinWhenOutputHas = true;
  }
  ProgramResult piped = RunWhole(run);
  ASSERT_FALSE(piped.TimedOut);
  if (c.Signal == SIGTSTP) {
    EXPECT_EQ(std::vector<int>{SIGTSTP}, piped.StopSignals);
    EXPECT_EQ(0, piped.Status);
    EXPECT_EQ(Spell(undisturbed.Stdout), Spell(piped.Stdout));
  } else {
    EXPECT_EQ(c.Signal, piped.TermSignal);
    EXPECT_EQ(Spell(UpToThePrompt(undisturbed.Stdout, true)), Spell(piped.Stdout));
  }
}

INSTANTIATE_TEST_SUITE_P(AtThePause, PipeSignal, ::testing::ValuesIn(kPipeSignals),
                         [](const auto& info) { return std::string(info.param.Name); });

// Ctrl-Z at the pause: the terminal is reset before the stop and gets the colours of the pause back
// when the shell brings the run to the foreground again, and Enter then goes on with the listing.
struct StopCase {
  const char* Name;
  bool Colour;
  bool Background;  // `bg` first: the run stops again at its read, and is brought back by `fg`
  bool Orphaned;    // no shell: nothing stops, and the colours are back at once
  std::vector<int> Stops;
  friend void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }
};

const StopCase kStops[] = {
    {"ThenForeground", true, false, false, {SIGTSTP}},
    {"ThenBackgroundThenForeground", true, true, false, {SIGTSTP, SIGTTIN}},
    {"WithoutColour", false, false, false, {SIGTSTP}},
    {"WithNoShellToStopIt", true, false, true, {}},
};

class CtrlZ : public ::testing::TestWithParam<StopCase> {};

TEST_P(CtrlZ, ResetsBeforeTheStopAndRestoresInTheForeground) {
  const StopCase& c = GetParam();
  LongListing data;
  std::vector<std::string> words = WordsFor(c.Colour);
  ProgramResult undisturbed = ThroughPipe(data.Dir.Path, words);
  ASSERT_EQ(0, undisturbed.Status);
  TerminalRun run = OnTerminal(data.Dir.Path, words);
  // The pause's own colours after a reset: the bold of the notice stays under its black on black.
  const std::string reset_and_back = c.Colour ? "\r\n" + kReset + "\x1b[0;1;30;40m" : "";
  run.Orphaned = c.Orphaned;
  run.Typing = {{kPrompt, "\x1a"}};
  if (c.Background) run.Typing.push_back({kPrompt, "", 0, JobControl::Background, 1});
  if (!c.Stops.empty()) run.Typing.push_back({kPrompt, "", 0, JobControl::Foreground, c.Stops.size()});
  run.Typing.push_back({UpToThePrompt(undisturbed.Stdout, c.Colour) + reset_and_back, "\r", 0, JobControl::None,
                        c.Stops.size()});
  ProgramResult terminal = RunOnTerminal(run);
  ASSERT_FALSE(terminal.TimedOut) << Spell(terminal.Stdout);
  EXPECT_EQ(c.Stops, terminal.StopSignals);
  EXPECT_EQ(0, terminal.Status);
  std::string expected = undisturbed.Stdout;
  std::string prompt_end = UpToThePrompt(undisturbed.Stdout, c.Colour);
  expected.insert(prompt_end.size(), reset_and_back);
  if (c.Colour) expected += kReset;
  EXPECT_EQ(Spell(expected), Spell(terminal.Stdout));
}

INSTANTIATE_TEST_SUITE_P(AtThePause, CtrlZ, ::testing::ValuesIn(kStops),
                         [](const auto& info) { return std::string(info.param.Name); });

// What the colours a terminal shows after some output are, and the sequence that puts them back.
struct RenditionCase {
  const char* Name;
  std::vector<std::string> Pieces;  // written one after another
  const char* Restore;
  friend void PrintTo(const RenditionCase& c, std::ostream* os) { *os << c.Name; }
};

const RenditionCase kRenditions[] = {
    {"NothingYet", {"plain text\r\n"}, ""},
    {"ThePause", {"\x1b[0;1;33;40mnotice\r\n\x1b[33;40m", "\r\n\x1b[33;41m   >>> <<<   \x1b[30;40m"},
     "\x1b[0;1;30;40m"},
    {"HighlightThenSection", {"\a\x1b[5;33;44mToday\x1b[0;1;37;40m\x1b[36;40m\r\n"}, "\x1b[0;1;36;40m"},
    {"GreetingBar", {"\x1b[0;1;33;46m banner \x1b[37;40m\r\n\x1b[37;41m bar \x1b[40m"}, "\x1b[0;1;37;40m"},
    {"CutBetweenWrites", {"text\x1b", "[33;", "4", "1mmore"}, "\x1b[0;33;41m"},
    {"EmptyParameterResets", {"\x1b[1;31m\x1b[m"}, ""},
    {"OffSwitches", {"\x1b[1;5;4;31;44m\x1b[22;25;39m"}, "\x1b[0;4;44m"},
    {"BrightColours", {"\x1b[97;104m"}, "\x1b[0;97;104m"},
    {"OtherSequencesChangeNothing", {"\x1b[31m\x1b[2J\x1b[H\x1b[?5m\x1b[1 m\x1b(B"}, "\x1b[0;31m"},
    {"ColourByNumberIsTheTerminalsOwn", {"\x1b[1;31m\x1b[38;5;44m"}, "\x1b[0;1m"},
    {"EscapeStartsOver", {"\x1b[31\x1b[32m"}, "\x1b[0;32m"},
    {"ControlCharacterInside", {"\x1b[3\r2m"}, "\x1b[0;32m"},
    {"HugeParameter", {"\x1b[99999999999999999999;1m"}, "\x1b[0;1m"},
};

class Rendition : public ::testing::TestWithParam<RenditionCase> {};

TEST_P(Rendition, IsPutBackBySequence) {
  system::ColourTracker tracker;
  for (const std::string& piece : GetParam().Pieces) system::TrackColours(tracker, piece);
  char room[system::kColourSequenceRoom];
  std::size_t size = system::ColourSequence(tracker.Current, room);
  EXPECT_EQ(Spell(GetParam().Restore), Spell(std::string(room, size)));
}

INSTANTIATE_TEST_SUITE_P(Output, Rendition, ::testing::ValuesIn(kRenditions),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Rendition, EveryAttributeAndBothColoursGoBack) {
  system::ColourTracker tracker;
  system::TrackColours(tracker, "\x1b[9;8;7;6;5;4;3;2;1;97;107m");
  char room[system::kColourSequenceRoom];
  EXPECT_EQ("\x1b[0;1;2;3;4;5;6;7;8;9;97;107m", std::string(room, system::ColourSequence(tracker.Current, room)));
}

}  // namespace
}  // namespace kalvo::testing
