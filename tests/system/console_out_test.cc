/*
 * Checks buffered console output and line-wise input against real files. The output tests compare
 * what is still in Pending with what has reached the file, before and after Flush. The input tests
 * feed a table of texts through LeftAfter, which skips some lines and returns what remains
 * buffered.
 */
#include "system/console_out.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "system/files.h"

namespace kalvo::system {
namespace {

using kalvo::testing::ReadFileBytes;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

TEST(ConsoleOut, HoldsOutputUntilFlushedAndEndsLinesWithCrLf) {
  TempDir dir;
  ConsoleOut out;
  ASSERT_EQ(0, CreateFile(dir / "out", kModeReadWrite, out.Fd));
  Write(out, "a");
  WriteLine(out, "b");
  EndLine(out);
  EXPECT_EQ("", ReadFileBytes(dir / "out"));
  Flush(out);
  // The first CR LF comes from WriteLine after "ab", the second from EndLine.
  EXPECT_EQ("ab\r\n\r\n", ReadFileBytes(dir / "out"));
  EXPECT_EQ("", out.Pending);
  CloseFile(out.Fd);
}

TEST(ConsoleOut, LongOutputIsWrittenAsItGrows) {
  TempDir dir;
  ConsoleOut out;
  ASSERT_EQ(0, CreateFile(dir / "out", kModeReadWrite, out.Fd));
  for (int i = 0; i < 10000; ++i) WriteLine(out, "0123456789");
  // 10000 lines of 10 characters and CR LF make 120000 bytes, so fewer than 70000 pending shows
  // that part was written before Flush.
  EXPECT_LT(out.Pending.size(), 70000u);
  Flush(out);
  EXPECT_EQ(120000u, ReadFileBytes(dir / "out").size());
  CloseFile(out.Fd);
}

TEST(ConsoleOutDeathTest, FailedWriteEndsTheRunWithItsErrorNumber) {
  ConsoleOut out;
  out.Fd = kalvo::testing::OpenDescriptor("/dev/full", true);
  ASSERT_GE(out.Fd, 0);
  WriteLine(out, "text");
  // /dev/full refuses each write with ENOSPC, which is 28 on Linux.
  EXPECT_EXIT(Flush(out), ::testing::ExitedWithCode(28), "");
}

// The lines left in the input after reading lines one by one.
std::string LeftAfter(const std::string& input, int lines) {
  TempDir dir;
  WriteFileBytes(dir / "in", input);
  ConsoleIn in;
  EXPECT_EQ(0, OpenFile(dir / "in", kModeRead, in.Fd));
  for (int i = 0; i < lines; ++i) SkipInputLine(in);
  std::string rest;
  // After a CR the matching LF may still be waiting, noted in SkipLf; it belongs to the line
  // already skipped and must not count as rest.
  if (in.SkipLf && !in.Pending.empty() && in.Pending[0] == '\n') in.Pending.erase(0, 1);
  rest = in.Pending;
  CloseFile(in.Fd);
  return rest;
}

struct InputCase {
  const char* Name;
  std::string Input;
  int Lines;
  std::string Rest;
  // Lets a failure show the case's name instead of a dump of its bytes.
  friend void PrintTo(const InputCase& c, std::ostream* os) { *os << c.Name; }
};

// In LfAfterCrOnlyOnce the first line ends at CR LF and the second is empty, ended by the lone LF,
// which leaves "b\n". In the last case 511 characters and the CR fill 512 bytes, so a reader
// taking 512 at a time meets the LF only in its next read.
const InputCase kInputCases[] = {
    {"CrLf", "a\r\nb\r\n", 1, "b\r\n"},
    {"Cr", "a\rb\r", 1, "b\r"},
    {"Lf", "a\nb\n", 1, "b\n"},
    {"LfAfterCrOnlyOnce", "a\r\n\nb\n", 2, "b\n"},
    {"EndWithoutLineEnd", "abc", 1, ""},
    {"Empty", "", 3, ""},
    {"CrAtTheEndOfARead", std::string(511, 'x') + "\r\nb\nc\n", 2, "c\n"},
};

class InputLine : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputLine, EndsAtCrLfOrTheEnd) { EXPECT_EQ(GetParam().Rest, LeftAfter(GetParam().Input, GetParam().Lines)); }

// The names become parts of test names, so they must be unique and hold no blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Inputs, InputLine, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::system
