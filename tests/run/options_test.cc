#include "run/options.h"

#include <gtest/gtest.h>

namespace kalvo {
// Every flag and the date word's position, so that a failed comparison shows what differs.
void PrintTo(const RunOptions& o, std::ostream* os) {
  *os << "{Wait " << o.Wait << ", Clear " << o.Clear << ", Once " << o.Once << ", ShowNotice " << o.ShowNotice
      << ", Line43 " << o.Line43 << ", Line50 " << o.Line50 << ", NoPause " << o.NoPause << ", NoColor "
      << o.NoColor << ", DirGiven " << o.DirGiven << ", UseSystemDate " << o.UseSystemDate << ", DateArgIndex "
      << o.DateArgIndex << "}";
}
}  // namespace kalvo

namespace kalvo::run {
namespace {

struct WordCase {
  const char* Name;
  const char* Word;
  WordEffect Effect;
  bool RunOptions::*Flag;  // the flag the word changes; nullptr: none
  bool Value;
  friend void PrintTo(const WordCase& c, std::ostream* os) { *os << c.Name; }
};

// Keywords match in all upper or all lower case; a mixed-case or longer word such as Wait or WAITS
// falls through to a date word. An equals sign anywhere takes precedence over keywords, so
// NOCOLOR=1 and --help=x are directories. The dashed spellings match in lower case, and --HELP is
// a date word again.
const WordCase kWordCases[] = {
    {"WaitUpper", "WAIT", WordEffect::Option, &RunOptions::Wait, true},
    {"WaitLower", "wait", WordEffect::Option, &RunOptions::Wait, true},
    {"WaitMixedIsDateWord", "Wait", WordEffect::DateWord, &RunOptions::UseSystemDate, false},
    {"Clear", "CLEAR", WordEffect::Option, &RunOptions::Clear, true},
    {"Once", "once", WordEffect::Option, &RunOptions::Once, true},
    {"Help", "HELP", WordEffect::Help, nullptr, false},
    {"HelpLower", "help", WordEffect::Help, nullptr, false},
    {"NoWarn", "NOWARN", WordEffect::Option, &RunOptions::ShowNotice, false},
    {"Line43", "line43", WordEffect::Option, &RunOptions::Line43, true},
    {"Line50", "LINE50", WordEffect::Option, &RunOptions::Line50, true},
    {"NoPause", "NOPAUSE", WordEffect::Option, &RunOptions::NoPause, true},
    {"NoColor", "nocolor", WordEffect::Option, &RunOptions::NoColor, true},
    {"NoColorEqualsIsDirectory", "NOCOLOR=1", WordEffect::Directory, &RunOptions::DirGiven, true},
    {"EqualsAlone", "=", WordEffect::Directory, &RunOptions::DirGiven, true},
    {"DateWord", "1225", WordEffect::DateWord, &RunOptions::UseSystemDate, false},
    {"LongerKeywordIsDateWord", "WAITS", WordEffect::DateWord, &RunOptions::UseSystemDate, false},
    {"DashDashHelp", "--help", WordEffect::Help, nullptr, false},
    {"DashH", "-h", WordEffect::Help, nullptr, false},
    {"DashDashVersion", "--version", WordEffect::Version, nullptr, false},
    {"DashDashHelpUpperIsDateWord", "--HELP", WordEffect::DateWord, &RunOptions::UseSystemDate, false},
    {"DashDashHelpWithEqualsIsDirectory", "--help=x", WordEffect::Directory, &RunOptions::DirGiven, true},
    {"SingleDashVersionIsDateWord", "-version", WordEffect::DateWord, &RunOptions::UseSystemDate, false},
};

class OptionWord : public testing::TestWithParam<WordCase> {};

TEST_P(OptionWord, SetsItsFlagOnly) {
  const WordCase& c = GetParam();
  RunOptions options;
  EXPECT_EQ(c.Effect, ApplyOptionWord(options, c.Word, 3));
  RunOptions expected;
  if (c.Flag != nullptr) expected.*c.Flag = c.Value;
  if (c.Effect == WordEffect::DateWord) expected.DateArgIndex = 3;
  EXPECT_EQ(expected, options);
}

INSTANTIATE_TEST_SUITE_P(Words, OptionWord, testing::ValuesIn(kWordCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The option word between the two dates must not disturb the stored index: it goes from 1 to 3,
// and UseSystemDate stays false once a date word has cleared it.
TEST(OptionWords, LastDateWordWins) {
  RunOptions options;
  ApplyOptionWord(options, "0101", 1);
  ApplyOptionWord(options, "NOCOLOR", 2);
  ApplyOptionWord(options, "0704", 3);
  EXPECT_FALSE(options.UseSystemDate);
  EXPECT_EQ(3, options.DateArgIndex);
}

struct NoColorCase {
  const char* Name;
  std::optional<std::string> Variable;  // NO_COLOR; nullopt: not set
  std::optional<std::string> Term;      // TERM
  bool NoColor;
  friend void PrintTo(const NoColorCase& c, std::ostream* os) { *os << c.Name; }
};

// NO_COLOR counts by being non-empty, whatever it says, so "no" also turns colour off while an
// empty value acts like an unset one. TERM counts only when it is exactly "dumb", in lower case.
const NoColorCase kNoColorCases[] = {
    {"Unset", std::nullopt, std::nullopt, false},
    {"Empty", std::string(), std::nullopt, false},
    {"One", std::string("1"), std::nullopt, true},
    {"AnyText", std::string("no"), std::nullopt, true},
    {"TermDumb", std::nullopt, std::string("dumb"), true},
    {"TermXterm", std::nullopt, std::string("xterm-256color"), false},
    {"TermEmpty", std::nullopt, std::string(), false},
    {"TermDumbUpperCaseIsAnotherTerminal", std::nullopt, std::string("DUMB"), false},
};

class NoColorVariable : public testing::TestWithParam<NoColorCase> {};

TEST_P(NoColorVariable, NonEmptyOrTermDumbSetsNoColorAndNothingElse) {
  RunOptions options = OptionDefaults(GetParam().Variable, GetParam().Term);
  RunOptions expected;
  expected.NoColor = GetParam().NoColor;
  EXPECT_EQ(expected, options);
}

INSTANTIATE_TEST_SUITE_P(Values, NoColorVariable, testing::ValuesIn(kNoColorCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct PageLengthCase {
  const char* Name;
  bool Line43, Line50, NoPause;
  int Expected;
  friend void PrintTo(const PageLengthCase& c, std::ostream* os) { *os << c.Name; }
};

// NoPause outranks Line50, which outranks Line43: both line flags together give 46, and adding
// NoPause gives 32767. With no flag set the page is 21 lines.
constexpr PageLengthCase kPageCases[] = {
    {"Default", false, false, false, 21},        {"Line43", true, false, false, 39},
    {"Line50", false, true, false, 46},          {"Line50OverLine43", true, true, false, 46},
    {"NoPauseOverLine43", true, false, true, 32767}, {"NoPauseOverBoth", true, true, true, 32767},
};

class PageLength : public testing::TestWithParam<PageLengthCase> {};

TEST_P(PageLength, LaterRuleWins) {
  RunOptions options;
  options.Line43 = GetParam().Line43;
  options.Line50 = GetParam().Line50;
  options.NoPause = GetParam().NoPause;
  EXPECT_EQ(GetParam().Expected, PageLengthFor(options));
}

INSTANTIATE_TEST_SUITE_P(Rules, PageLength, testing::ValuesIn(kPageCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SplitWords, SplitsAtEveryControlCharacterAndBlank) {
  // The program name is skipped. The blank splits the second argument in two, the tab vanishes,
  // and the \x01 byte separates NOCOLOR from x, since x is no hex digit and ends the escape. The
  // empty and the all-blank arguments give no word, so five arguments yield four words.
  const char* argv[] = {"kalvo", "1225 WAIT", "\tNOCOLOR\x01x", "", "  "};
  std::vector<std::string> expected = {"1225", "WAIT", "NOCOLOR", "x"};
  EXPECT_EQ(expected, SplitWords(5, argv));
}

TEST(SplitWords, KeepsBytesAboveBlank) {
  // Bytes from 0x80 up are negative where char is signed, so a signed comparison with the blank
  // would wrongly split the word at them.
  const char* argv[] = {"kalvo", "=d\xE9j\xE0"};
  EXPECT_EQ(std::vector<std::string>{"=d\xE9j\xE0"}, SplitWords(2, argv));
}

// The first character is dropped unseen, whether or not it is the equals sign: X=dir keeps its
// sign, and NOCOLOR=1, a directory word by the rule above, loses its N. A lone equals sign leaves
// an empty directory.
TEST(DirectoryOfWord, IsTheWordLessItsFirstCharacter) {
  EXPECT_EQ("/tmp/x", DirectoryOfWord("=/tmp/x"));
  EXPECT_EQ("=dir", DirectoryOfWord("X=dir"));
  EXPECT_EQ("", DirectoryOfWord("="));
  EXPECT_EQ("OCOLOR=1", DirectoryOfWord("NOCOLOR=1"));
}

}  // namespace
}  // namespace kalvo::run
