/*
 * Checks how command words are split into options and operands, first in ReadArguments alone and
 * then through whole runs of the tool. The Reader table feeds word lists to ReadArguments under a
 * small set of rules and compares the result as one line of text made by Described. EveryCommand
 * then holds check, fix and import to the same handling of help and the double dash, and the
 * AddWords tests cover add, whose options end early so that its TEXT may contain dashed words.
 */
#include "commands/arguments.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

// An option's long name, its short name, and the error told when its value is missing. The empty
// error of --flag goes with an option that takes no value, so --flag=1 is unknown.
constexpr OptionRule kOptions[] = {{"--flag", "-f", ""}, {"--value", "", "--value needs a V"}};
// Options before the first two operands, as add has them before MMDD.
std::size_t TwoOperands(const std::vector<std::string>&) { return 2; }
constexpr ArgumentRules kRules = {kOptions, TwoOperands};

// What was read, in one line: the operands, the options, where "--" stood, help, or the error.
std::string Described(const std::vector<std::string>& words) {
  Arguments read;
  // An empty string means success; after an error the contents of read are not looked at.
  std::string error = ReadArguments(words, kRules, read);
  if (!error.empty()) return "error: " + error;
  std::string text = "operands:";
  for (const std::string& operand : read.Operands) text += " [" + operand + "]";
  // An option is listed under its long name, however it was typed: -f shows as --flag.
  for (const auto& [name, value] : read.Options) text += " " + name + "=[" + value + "]";
  // The largest std::size_t stands for no double dash. Otherwise the number is how many operands
  // came before it: 1 for a, --, -f.
  if (read.DoubleDashAt != static_cast<std::size_t>(-1)) text += " --@" + std::to_string(read.DoubleDashAt);
  if (read.Help) text += " help";
  return text;
}

struct ReadCase {
  const char* Name;
  std::vector<std::string> Words;
  const char* Read;
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.Name; }
};

// Words are read from left to right and the first thing that decides wins: -z before --help is an
// error, -z after it is never reached. A value is taken from the next word even if that starts
// with a dash, and is split from its option at the first equals sign only. After two operands -f
// and -z are plain operands, but -h still asks for help.
const ReadCase kReadCases[] = {
    {"OperandsInOrder", {"b", "a"}, "operands: [b] [a]"},
    {"FlagLongAndShort", {"-f", "a", "--flag"}, "operands: [a] --flag=[]"},
    {"ValueFromTheNextWord", {"--value", "-x", "a"}, "operands: [a] --value=[-x]"},
    {"ValueAfterEquals", {"--value=x=y"}, "operands: --value=[x=y]"},
    {"TheLastValueWins", {"--value=1", "--value", "2"}, "operands: --value=[2]"},
    {"ValueMissing", {"a", "--value"}, "error: --value needs a V"},
    {"UnknownOption", {"-z", "a"}, "error: unknown option '-z'"},
    {"FlagTakesNoValue", {"--flag=1"}, "error: unknown option '--flag=1'"},
    {"PrefixIsNoOption", {"--val", "x"}, "error: unknown option '--val'"},
    {"LoneDashIsAnOperand", {"-"}, "operands: [-]"},
    {"DoubleDashEndsTheOptions", {"a", "--", "-f", "--help", "--"}, "operands: [a] [-f] [--help] [--] --@1"},
    {"HelpEndsTheReading", {"--help", "-z"}, "operands: help"},
    {"ShortHelp", {"a", "-h", "--value"}, "operands: [a] help"},
    {"AnErrorBeforeHelpWins", {"-z", "--help"}, "error: unknown option '-z'"},
    {"OptionsStopAfterTheirOperands", {"a", "b", "-f", "-z"}, "operands: [a] [b] [-f] [-z]"},
    {"DoubleDashAfterThem", {"a", "b", "--", "-f"}, "operands: [a] [b] [-f] --@2"},
    {"HelpAfterThemAllTheSame", {"a", "b", "c", "-h"}, "operands: [a] [b] [c] help"},
};

class Reader : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Reader, ReadsTheWordsInOrder) { EXPECT_EQ(GetParam().Read, Described(GetParam().Words)); }

INSTANTIATE_TEST_SUITE_P(Words, Reader, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every command reads its words the same way: --help and -h answer, "--" lets a name start with '-'.
struct CommandCase {
  const char* Name;
  std::vector<std::string> Before;  // what the command needs besides a FILE; "@" is a scratch directory
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.Name; }
};

// The command itself must come first, since the help test takes it from the front. --dry-run keeps
// fix from changing files, and import is given a directory to write into.
const CommandCase kCommandCases[] = {
    {"Check", {"check"}},
    {"Fix", {"fix", "--dry-run"}},
    {"Import", {"import", "--into", "@", "--type", "auto"}},
};

class EveryCommand : public ::testing::TestWithParam<CommandCase> {
 protected:
  std::vector<std::string> Words(std::vector<std::string> more) const {
    std::vector<std::string> words;
    // The table is built before any test has a directory, so the @ can only be replaced here.
    for (const std::string& word : GetParam().Before) words.push_back(word == "@" ? Dir.Path : word);
    words.insert(words.end(), more.begin(), more.end());
    return words;
  }
  kalvo::testing::TempDir Dir;
};

TEST_P(EveryCommand, TakesAFileNamedLikeAnOptionAfterADoubleDash) {
  testing::ToolRun option = testing::RunTool(Words({"-odd"}));
  EXPECT_EQ(2, option.Status);
  EXPECT_NE(std::string::npos, option.Err.find("unknown option '-odd'")) << option.Err;
  // No such file exists, so the error that names it shows that -odd was taken as a FILE and not as
  // an option.
  testing::ToolRun name = testing::RunTool(Words({"--", "-odd"}));
  EXPECT_EQ(2, name.Status);
  EXPECT_NE(std::string::npos, name.Err.find("kalvo-db: cannot read -odd: No such file")) << name.Err;
}

TEST_P(EveryCommand, AnswersHelpWhereverItStandsBeforeADoubleDash) {
  std::string help = testing::RunTool({GetParam().Before.front(), "--help"}).Out;
  // Without this check a command that printed nothing would pass the comparisons below.
  ASSERT_EQ(0u, help.find("Usage: kalvo-db " + GetParam().Before.front())) << help;
  for (const char* word : {"--help", "-h"}) {
    // The -odd after the help word would be an unknown option if reading went on, and some-file
    // need not exist because help is answered before a file is read.
    testing::ToolRun run = testing::RunTool(Words({"some-file", word, "-odd"}));
    EXPECT_EQ(0, run.Status) << word;
    EXPECT_EQ(help, run.Out) << word;
    EXPECT_EQ("", run.Err) << word;
  }
  testing::ToolRun after = testing::RunTool(Words({"--", "--help"}));
  EXPECT_EQ(2, after.Status);
  EXPECT_NE(std::string::npos, after.Err.find("cannot read --help")) << after.Err;
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// add takes its TEXT words as they come once FILE TYPE MMDD are there, and answers --help all the same.
TEST(AddWords, AnswerHelpAndTakeADashedText) {
  kalvo::testing::TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string help = testing::RunTool({"add", "--help"}).Out;
  EXPECT_EQ(help, testing::RunTool({"add", path, "-h"}).Out);
  EXPECT_EQ(help, testing::RunTool({"add", path, "S", "0101", "--help"}).Out);
  // The runs above had a FILE, and one had a TYPE and MMDD too, yet asking for help must not
  // create it.
  EXPECT_FALSE(kalvo::testing::PathExists(path));
  // FILE, TYPE and MMDD are complete, so --weekday 2 is part of the text and sets no day in column
  // ten.
  ASSERT_EQ(0, testing::RunTool({"add", path, "S", "0101", "-5", "degrees", "--weekday", "2"}).Status);
  EXPECT_NE(std::string::npos, kalvo::testing::ReadFileBytes(path).find("S0101     -5 degrees --weekday 2\r\n"));
}

// Without a FILE the TEXT starts one word earlier, and so does the end of the options.
TEST(AddWords, WithoutAFileTakeADashedTextAfterMmdd) {
  kalvo::testing::TempDir dir;
  kalvo::testing::ProgramRun run =
      testing::ToolProcess({"add", "--weekday", "2", "R", "01??", "-5", "degrees", "--own-copy"});
  // Without a FILE, add writes to KALVO.OWN in the directory that this variable names. It is set
  // for the started process only.
  run.Env["KALVO"] = dir.Path;
  kalvo::testing::ProgramResult result = kalvo::testing::RunWhole(run);
  ASSERT_EQ(0, result.Status) << result.Stdout;
  // The --weekday before TYPE is an option and puts 2 in column ten; --own-copy comes after MMDD
  // and is therefore text, though it is an option of add elsewhere.
  EXPECT_EQ(kalvo::testing::CrLfLines({"!Personal Birthdays, Reminders & Important Dates",
                                       "R01??    2-5 degrees --own-copy", "zzzzzzzzzz", "zzzzzzzzzz"}),
            kalvo::testing::ReadFileBytes(dir / "KALVO.OWN"));
}

}  // namespace
}  // namespace kalvo::db
