/*
 * Writes the help screen into a ConsoleOut and compares what its Pending buffer holds. The
 * parameterized cases look only at the text before the header, where the echo of the command line
 * stands or is absent; a separate test pins the end of the screen and the start of the parameter
 * list.
 */
#include "run/help_screen.h"

#include <gtest/gtest.h>

namespace kalvo::run {
namespace {

// The help screen up to its header line.
std::string Start(const std::vector<std::string>& words, ExitCode code) {
  system::ConsoleOut out;
  WriteHelpScreen(out, words, code, true);
  // Without the header marker find gives npos and substr returns the whole screen, so a lost
  // header fails every echo case.
  return out.Pending.substr(0, out.Pending.find(" >>> "));
}

struct EchoCase {
  const char* Name;
  std::vector<std::string> Words;
  ExitCode Code;
  std::string Expected;
  friend void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.Name; }
};

const EchoCase kEchoCases[] = {
    {"HelpWordHasNoEcho", {"NOCOLOR", "HELP"}, ExitCode::Ok, "\r\n"},
    {"NoWordsNoEcho", {}, ExitCode::DataDirFailed, "\r\n"},
    {"OneWordWithoutSpace", {"1225"}, ExitCode::InvalidDate, "\r\nParameters from Command Line = \"1225\"\r\n\r\n"},
    {"TwoWordsEachAfterASpace", {"1225", "WAIT"}, ExitCode::DirOptionFailed,
     "\r\nParameters from Command Line = \" 1225 WAIT\"\r\n\r\n"},
};

class ParameterEcho : public ::testing::TestWithParam<EchoCase> {};

TEST_P(ParameterEcho, OnlyForErrorsWithWords) { EXPECT_EQ(GetParam().Expected, Start(GetParam().Words, GetParam().Code)); }

INSTANTIATE_TEST_SUITE_P(Words, ParameterEcho, ::testing::ValuesIn(kEchoCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(HelpScreen, EndsWithoutALineEnd) {
  system::ConsoleOut out;
  WriteHelpScreen(out, {}, ExitCode::Ok, false);
  const std::string last = "\ti.e.: SET KALVO=E:\\BIN\\KALVO before running KALVO/PC II";
  ASSERT_GE(out.Pending.size(), last.size());
  // Comparing from the end of the buffer catches a line end added after this text; the size check
  // before it keeps the subtraction from wrapping.
  EXPECT_EQ(last, out.Pending.substr(out.Pending.size() - last.size()));
  EXPECT_NE(std::string::npos, out.Pending.find("<<< \r\n\x1b[0;1;37;40m\r\n\tParameters are:\r\n"));
}

}  // namespace
}  // namespace kalvo::run
