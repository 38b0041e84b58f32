/*
 * Checks streams opened through the shared driver against real files: opening, buffered reading
 * and writing, closing, and appending at the end of the text. A test assigns a name, opens the
 * stream, may swap in its own buffer, then reads or writes and closes. Output waits in the buffer
 * until it fills, so the tests look at the file between writes as well as after the close. The
 * open mode and the Ctrl-Z setting belong to the driver rather than to a stream, hence the reset
 * around each test.
 */
#include "events/shared_read.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace kalvo::events {
namespace {

using kalvo::testing::ReadFileBytes;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// Each test starts from the driver's start-up state and leaves it so.
class SharedRead : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedDriver(); }
  void TearDown() override { ResetSharedDriver(); }
  // Returns the error code of the open, 0 for success. The assigned name stays with the stream, so
  // a test can open it again with OpenStream alone.
  std::uint16_t Open(StreamMode mode, const std::string& name = "f") {
    AssignShared(stream_, dir_ / name);
    return OpenStream(stream_, mode);
  }
  // Puts a bar after each line, so that empty lines and the number of lines show in the result.
  // Length bounds the copy because characters of a longer earlier line may remain in the buffer.
  std::string ReadAll() {
    std::string text;
    LineBuffer line;
    while (!AtEndOfFile(stream_)) {
      ReadLine(stream_, line);
      text += std::string(line.Chars.data(), line.Length) + "|";
    }
    return text;
  }
  TempDir dir_;
  TextStream stream_;
};

TEST_F(SharedRead, MissingFileReturnsTwoAndStaysClosedAndCanBeRetried) {
  EXPECT_EQ(2, Open(StreamMode::ModeInput));
  EXPECT_EQ(StreamMode::ModeClosed, stream_.Mode);
  EXPECT_EQ(kNoHandle, stream_.Handle);
  WriteFileBytes(dir_ / "f", "now\r\n");
  EXPECT_EQ(0, OpenStream(stream_, StreamMode::ModeInput));
  EXPECT_EQ("now|", ReadAll());
  EXPECT_EQ(0, CloseStream(stream_));
}

TEST_F(SharedRead, ShareModeReadsWhatTheDefaultModeMayNotOpen) {
  WriteFileBytes(dir_ / "f", "a\r\nb\r\n");
  std::filesystem::permissions(dir_ / "f", std::filesystem::perms(0444));
  EXPECT_NE(0, Open(StreamMode::ModeInput));  // 02h asks for reading and writing
  SetDosOpenMode(ShareMode);
  EXPECT_EQ(0, Open(StreamMode::ModeInput));
  EXPECT_EQ("a|b|", ReadAll());
  EXPECT_EQ(0, stream_.Fill);  // the read at the end of the file found nothing
  EXPECT_EQ(0, CloseStream(stream_));
  EXPECT_EQ(StreamMode::ModeClosed, stream_.Mode);
}

TEST_F(SharedRead, ReadsThroughAnInstalledBuffer) {
  WriteFileBytes(dir_ / "f", std::string(300, 'x') + "\r\nend\r\n");
  ASSERT_EQ(0, Open(StreamMode::ModeInput));
  char buffer[64];
  // The first line takes 302 bytes with its line end, so reading it needs five fills of 64. Its
  // characters past 255 are dropped up to the line end, and the next line starts at "end".
  InstallBuffer(stream_, buffer, sizeof buffer);
  EXPECT_EQ(std::string(255, 'x') + "|end|", ReadAll());
  CloseStream(stream_);
}

TEST_F(SharedRead, OutputReachesTheFileOnlyWhenTheBufferIsFullOrAtClose) {
  WriteFileBytes(dir_ / "f", "old contents that go");
  ASSERT_EQ(0, Open(StreamMode::ModeOutput));
  EXPECT_EQ("", ReadFileBytes(dir_ / "f"));  // created afresh
  WriteText(stream_, std::string(100, 'a'));
  EXPECT_EQ("", ReadFileBytes(dir_ / "f"));
  WriteText(stream_, std::string(28, 'b'));  // the 128th byte fills the inline buffer
  EXPECT_EQ(128u, ReadFileBytes(dir_ / "f").size());
  WriteText(stream_, "tail");
  EXPECT_EQ(128u, ReadFileBytes(dir_ / "f").size());
  EXPECT_EQ(0, CloseStream(stream_));
  EXPECT_EQ(std::string(100, 'a') + std::string(28, 'b') + "tail", ReadFileBytes(dir_ / "f"));
}

TEST_F(SharedRead, CtrlZOnCloseEndsTheFileWithOneCtrlZ) {
  // Not undone here: the setting outlives the stream, and TearDown resets it.
  SetCtrlZOnClose(true);
  ASSERT_EQ(0, Open(StreamMode::ModeOutput));
  WriteText(stream_, "text");
  EXPECT_EQ(0, CloseStream(stream_));
  EXPECT_EQ("text\x1a", ReadFileBytes(dir_ / "f"));
}

// The Ctrl-Z goes out of the inline buffer whatever buffer the stream has, and the file is closed
// after it.
TEST_F(SharedRead, CtrlZOnCloseFromAStreamWithAnInstalledBuffer) {
  SetCtrlZOnClose(true);
  ASSERT_EQ(0, Open(StreamMode::ModeOutput));
  char buffer[64];
  InstallBuffer(stream_, buffer, sizeof buffer);
  WriteText(stream_, "text");
  // This path exists as long as the descriptor is open. It is built before the close, which sets
  // Handle to kNoHandle, and so proves that the descriptor itself was released.
  std::string handle = "/proc/self/fd/" + std::to_string(stream_.Handle);
  ASSERT_TRUE(std::filesystem::exists(handle));
  EXPECT_EQ(0, CloseStream(stream_));
  EXPECT_EQ("text\x1a", ReadFileBytes(dir_ / "f"));
  EXPECT_EQ(kNoHandle, stream_.Handle);
  EXPECT_FALSE(std::filesystem::exists(handle));
}

TEST_F(SharedRead, OneWriteLongerThanTheBufferGoesOutABufferAtATime) {
  ASSERT_EQ(0, Open(StreamMode::ModeOutput));
  std::string text;
  // The letters repeat every 26 bytes, which does not divide 128, so a buffer sent twice or out of
  // order would show. The 300 bytes go out as 128, 128 and, at close, 44.
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  WriteText(stream_, text);
  EXPECT_EQ(0, stream_.IoError);
  EXPECT_EQ(text.substr(0, 256), ReadFileBytes(dir_ / "f"));  // two full buffers; the rest waits
  EXPECT_EQ(0, CloseStream(stream_));
  EXPECT_EQ(text, ReadFileBytes(dir_ / "f"));
}

// A write that stops short at the file size limit, and the one after it that fails: the stream
// keeps the error, and the close reports it too.
TEST_F(SharedRead, AWriteThatFailsIsTheStreamsErrorAndTheClosesToo) {
  ASSERT_EQ(0, Open(StreamMode::ModeOutput));
  std::uint16_t written = 0, closed = 0;
  {
    // The limit covers just the write and the close; their results are kept and checked after it
    // ends. Of the first 128 bytes sent, 100 fit, and the attempt to write the rest fails.
    kalvo::testing::FileSizeLimit limit(100);
    WriteText(stream_, std::string(200, 'x'));  // the 128th byte sends the buffer
    written = stream_.IoError;
    closed = CloseStream(stream_);
  }
  EXPECT_EQ(27, written);  // EFBIG
  EXPECT_EQ(27, closed);
  EXPECT_EQ(StreamMode::ModeClosed, stream_.Mode);
  EXPECT_EQ(std::string(100, 'x'), ReadFileBytes(dir_ / "f"));
  // Opened again, the stream starts without the error of its last use.
  ASSERT_EQ(0, OpenStream(stream_, StreamMode::ModeInput));
  EXPECT_EQ(0, stream_.IoError);
  EXPECT_EQ(std::string(100, 'x') + "|", ReadAll());
  EXPECT_EQ(0, CloseStream(stream_));
}

TEST_F(SharedRead, NoCtrlZOnCloseByDefault) {
  ASSERT_EQ(0, Open(StreamMode::ModeOutput));
  WriteText(stream_, "text");
  CloseStream(stream_);
  EXPECT_EQ("text", ReadFileBytes(dir_ / "f"));
}

struct AppendCase {
  const char* Name;
  std::string Before;
  std::string After;  // after appending "NEW"
  friend void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.Name; }
};

// Only the last 128 bytes are searched for a Ctrl-Z, and the first one found there is where the
// new text starts. With 50 + 1 + 127 = 178 bytes the tail begins at 50, on the Ctrl-Z, which is
// cut; one more byte moves the tail to 51 and the Ctrl-Z stays.
const AppendCase kAppendCases[] = {
    {"CutAtTheFirstCtrlZOfTheTail", std::string(200, 'a') + "\x1a" "junk\x1a", std::string(200, 'a') + "NEW"},
    {"ShortFileSearchedFromItsStart", "ab\x1a" "cd", "abNEW"},
    {"NoCtrlZGrowsAtTheEnd", "abc\r\n", "abc\r\nNEW"},
    {"CtrlZBeforeTheTailStays", "\x1a" + std::string(300, 'b'), "\x1a" + std::string(300, 'b') + "NEW"},
    {"EmptyFile", "", "NEW"},
    {"CtrlZFirstByteOfTheTail", std::string(50, 'a') + "\x1a" + std::string(127, 'b'), std::string(50, 'a') + "NEW"},
    {"CtrlZJustBeforeTheTail", std::string(50, 'a') + "\x1a" + std::string(128, 'b'),
     std::string(50, 'a') + "\x1a" + std::string(128, 'b') + "NEW"},
};

// The fixture is already a Test, so the parameter comes from WithParamInterface rather than
// TestWithParam.
class SharedAppend : public SharedRead, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(SharedAppend, PositionsAtTheEndOfTheText) {
  WriteFileBytes(dir_ / "f", GetParam().Before);
  ASSERT_EQ(0, Open(StreamMode::ModeAppend));
  EXPECT_EQ(StreamMode::ModeOutput, stream_.Mode);
  WriteText(stream_, "NEW");
  EXPECT_EQ(0, CloseStream(stream_));
  EXPECT_EQ(GetParam().After, ReadFileBytes(dir_ / "f"));
}

INSTANTIATE_TEST_SUITE_P(Files, SharedAppend, ::testing::ValuesIn(kAppendCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SharedRead, AppendBeyond64KiloBytesUsesTheFullSize) {
  std::string big(70000, 'x');
  // Inside the tail, which starts at 70000 - 128 = 69872. A size cut to 16 bits would be 4464, and
  // the search would miss this byte.
  big[69990] = '\x1a';
  WriteFileBytes(dir_ / "f", big);
  ASSERT_EQ(0, Open(StreamMode::ModeAppend));
  WriteText(stream_, "NEW");
  CloseStream(stream_);
  EXPECT_EQ(std::string(69990, 'x') + "NEW", ReadFileBytes(dir_ / "f"));
}

TEST_F(SharedRead, AppendToAMissingFileFailsAndStaysClosed) {
  EXPECT_EQ(2, Open(StreamMode::ModeAppend));
  EXPECT_EQ(StreamMode::ModeClosed, stream_.Mode);
}

}  // namespace
}  // namespace kalvo::events
