/*
 * Checks how text streams split a file into lines, notice its end and record errors. LinesOf runs
 * the whole cycle of assign, open, install a buffer, read to the end and close, and the table of
 * line cases goes through it twice, with a large buffer and a tiny one. The remaining tests drive
 * a stream by hand to look at its state between calls.
 */
#include "events/text_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kalvo::events {
namespace {

using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// Every line the program reads from bytes, through a buffer of the given size.
std::vector<std::string> LinesOf(const std::string& bytes, std::uint16_t buffer_size = 16384) {
  TempDir dir;
  WriteFileBytes(dir / "f", bytes);
  TextStream stream;
  AssignFile(stream, dir / "f");
  EXPECT_EQ(0, OpenStream(stream, StreamMode::ModeInput));
  std::vector<char> buffer(buffer_size);
  // Installed before the first read, so all input passes through it; the vector must live until
  // the stream is closed.
  InstallBuffer(stream, buffer.data(), buffer_size);
  std::vector<std::string> lines;
  LineBuffer line;
  // The end is tested before each read, so an empty file gives no lines and a final line end adds
  // no empty one.
  while (!AtEndOfFile(stream)) {
    ReadLine(stream, line);
    lines.emplace_back(line.Chars.data(), line.Length);
  }
  EXPECT_EQ(0, stream.IoError);
  EXPECT_EQ(0, CloseStream(stream));
  return lines;
}

struct LineCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Lines;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.Name; }
};

// A CR ends a line and takes one LF after it along; any other LF is an ordinary character. So
// "ab\r\n\ncd\r\n" gives "ab" and then "\ncd". The NUL row passes its length, 5, because a plain
// literal would stop at the NUL.
const LineCase kLineCases[] = {
    {"CrLf", "ab\r\ncd\r\n", {"ab", "cd"}},
    {"CrAlone", "ab\rcd\r", {"ab", "cd"}},
    {"OnlyOneLfSkipped", "ab\r\n\ncd\r\n", {"ab", "\ncd"}},
    {"LfOnlyIsOneLine", "ab\ncd\nef\n", {"ab\ncd\nef\n"}},
    {"NoFinalLineEnd", "ab\r\ncd", {"ab", "cd"}},
    {"CtrlZEndsTheFile", "ab\r\ncd\x1a" "ef\r\ngh\r\n", {"ab", "cd"}},
    {"CtrlZAfterLineEnd", "ab\r\n\x1a" "cd\r\n", {"ab"}},
    {"EmptyLines", "\r\n\r\nx\r\n", {"", "", "x"}},
    {"EmptyFile", "", {}},
    {"OnlyCr", "\r\r\r", {"", "", ""}},
    {"Over255Cut", std::string(300, 'x') + "\r\nnext\r\n", {std::string(255, 'x'), "next"}},
    {"Exactly255", std::string(255, 'y') + "\r\n", {std::string(255, 'y')}},
    {"NulBytesAreCharacters", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
};

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, ReadLikeTheProgram) { EXPECT_EQ(GetParam().Lines, LinesOf(GetParam().Bytes)); }

// Three bytes at a time, "ab\r\ncd\r\n" arrives as "ab\r", "\ncd" and "\r\n", so the LF to skip
// comes in a later fill than its CR.
TEST_P(LineRules, SameThroughATinyBuffer) { EXPECT_EQ(GetParam().Lines, LinesOf(GetParam().Bytes, 3)); }

INSTANTIATE_TEST_SUITE_P(Bytes, LineRules, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadLine, CrAtTheEndOfOneBufferAndLfAtTheStartOfTheNext) {
  EXPECT_EQ((std::vector<std::string>{"abc", "de"}), LinesOf("abc\r\nde\r\n", 4));
}

TEST(ReadLine, WritesOnlyUpToTheLength) {
  TempDir dir;
  WriteFileBytes(dir / "f", "abcdefghijkl\r\nxy\r\n");
  TextStream stream;
  AssignFile(stream, dir / "f");
  ASSERT_EQ(0, OpenStream(stream, StreamMode::ModeInput));
  LineBuffer line;
  ReadLine(stream, line);
  ReadLine(stream, line);
  EXPECT_EQ(2, line.Length);
  EXPECT_EQ("xycdefghijkl", std::string(line.Chars.data(), 12));  // positions past 2 keep the last line
  EXPECT_EQ('\0', line.Chars[12]);                                 // never written
  CloseStream(stream);
}

TEST(ReadLine, EndOfFileAsSoonAsTheLastLineIsRead) {
  TempDir dir;
  WriteFileBytes(dir / "f", "one\r\ntwo\r\n");
  TextStream stream;
  AssignFile(stream, dir / "f");
  ASSERT_EQ(0, OpenStream(stream, StreamMode::ModeInput));
  LineBuffer line;
  ReadLine(stream, line);
  EXPECT_FALSE(AtEndOfFile(stream));
  ReadLine(stream, line);
  EXPECT_TRUE(AtEndOfFile(stream));
  CloseStream(stream);
}

TEST(OpenStream, MissingFileFailsAndLeavesTheStreamClosed) {
  TempDir dir;
  TextStream stream;
  AssignFile(stream, dir / "missing");
  EXPECT_EQ(2, OpenStream(stream, StreamMode::ModeInput));  // file not found
  EXPECT_EQ(StreamMode::ModeClosed, stream.Mode);
}

TEST(OpenStream, DirectoryIsNoEventFile) {
  TempDir dir;
  TextStream stream;
  AssignFile(stream, dir.Path);
  EXPECT_NE(0, OpenStream(stream, StreamMode::ModeInput));
  EXPECT_EQ(StreamMode::ModeClosed, stream.Mode);
}

TEST(ReadLine, AReadErrorIsRecorded) {
  TempDir dir;
  TextStream stream;
  AssignFile(stream, dir.Path);
  // Set by hand because OpenStream refuses a directory; ReadLine then goes straight to the failing
  // transfer.
  stream.Mode = StreamMode::ModeInput;  // a transfer that fails stands for any failed read
  stream.Handle = 0xFFFE;
  stream.TransferSlot = [](TextStream&) -> std::uint16_t { return 5; };
  LineBuffer line;
  ReadLine(stream, line);
  EXPECT_EQ(5, stream.IoError);
  // A failed read has to count as the end, or a loop that reads until AtEndOfFile would never
  // stop.
  EXPECT_TRUE(AtEndOfFile(stream));
}

TEST(AssignFile, CutsLongNamesTo79Characters) {
  TextStream stream;
  AssignFile(stream, std::string(100, 'n'));
  // Name is read here as a C string, so the cut name must still end in a NUL after its 79
  // characters.
  EXPECT_EQ(std::string(79, 'n'), std::string(stream.Name.data()));
}

}  // namespace
}  // namespace kalvo::events
