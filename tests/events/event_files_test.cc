/*
 * Checks how the month file and the optional personal file are opened, announced and merged into
 * one stream of lines. OpenEventFiles reads ahead, ShowFileHeaders may then print and use up the
 * title lines, and NextRecord delivers the line with the lower key until EndOfData is set. The
 * fixture writes small files into a temporary current directory and gathers either the delivered
 * lines or the printed block. Many cases pin down where the stream ends, which depends on reading
 * ahead and not on the z lines themselves.
 */
#include "events/event_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "events/shared_read.h"
#include "support/temp_dir.h"

namespace kalvo::events {
namespace {

using kalvo::testing::CrLfLines;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// A data directory made current for the test, with a month file for December.
class EventFiles : public ::testing::Test {
 protected:
  void SetUp() override { selected_ = calendar::DateFromClock({1991, 12, 16, 1, 10, 0, 0}); }
  // A nullopt writes nothing, and it does not remove a file left by an earlier call in the same
  // test.
  void Files(std::optional<std::string> month, std::optional<std::string> own) {
    if (month) WriteFileBytes(dir_ / "KALVO.DEC", *month);
    if (own) WriteFileBytes(dir_ / "KALVO.OWN", *own);
  }
  // Opens the files (ordinary or shared open) and returns every line the listing would examine.
  std::vector<std::string> Examined(bool sharing = false, bool headers = false) {
    // A fresh state per call, because line buffers keep old characters that can enter a later key.
    // It is held in the fixture so that a test can still look at it afterwards.
    events_ = std::make_unique<EventsState>();
    EXPECT_EQ(std::nullopt, OpenEventFiles(*events_, selected_, sharing));
    if (headers) header_lines_ = ShowFileHeaders(*events_, selected_, out_);
    std::vector<std::string> lines;
    // The first record is taken without asking for EndOfData, and the flag is tested after the
    // later fetches. A stream that ends at once therefore still yields one line.
    NextRecord(*events_);
    for (;;) {
      lines.emplace_back(events_->CurrentLine.Chars.data(), events_->CurrentLine.Length);
      NextRecord(*events_);
      if (events_->EndOfData) break;
    }
    CloseEventFiles(*events_);
    return lines;
  }
  std::string Block() {
    events_ = std::make_unique<EventsState>();
    EXPECT_EQ(std::nullopt, OpenEventFiles(*events_, selected_, false));
    // No record is fetched after the headers, so MonthLine still holds the first line that is not
    // a title.
    header_lines_ = ShowFileHeaders(*events_, selected_, out_);
    return out_.Pending;
  }

  TempDir dir_;
  kalvo::testing::EnterDirectory inside_{dir_.Path};
  calendar::SelectedDate selected_;
  std::unique_ptr<EventsState> events_;
  system::ConsoleOut out_;
  std::size_t header_lines_ = 0;
};

TEST_F(EventFiles, MonthFileNames) {
  EXPECT_EQ("KALVO.JAN", std::string(MonthFileNameFor(1).data(), 9));
  EXPECT_EQ("KALVO.MAY", std::string(MonthFileNameFor(5).data(), 9));
  EXPECT_EQ("KALVO.SEP", std::string(MonthFileNameFor(9).data(), 9));
  EXPECT_EQ("KALVO.DEC", std::string(MonthFileNameFor(12).data(), 9));
}

// Four lines give A and B, three give A. Two also give A, because the first record is taken before
// the end is looked at.
TEST_F(EventFiles, TheLastTwoLinesOfAMonthFileAloneAreNeverExamined) {
  Files(CrLfLines({"A", "B", "C", "D"}), std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), Examined());
  Files(CrLfLines({"A", "B", "C"}), std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"A"}), Examined());
  Files(CrLfLines({"A", "B"}), std::nullopt);
  EXPECT_EQ((std::vector<std::string>{"A"}), Examined());
}

// The only month line is not delivered. What comes out is the personal line, empty because there
// is no personal file.
TEST_F(EventFiles, OneLineMonthFileDeliversTheEmptyPersonalLineOnce) {
  Files(CrLfLines({"A"}), std::nullopt);
  EXPECT_EQ((std::vector<std::string>{""}), Examined());
}

TEST_F(EventFiles, OneLineMonthFileEndsTheStreamBeforeThePersonalFileIsRead) {
  Files(CrLfLines({"S12161900 only"}), CrLfLines({"B1216     one", "B1216     two", "B1216     three"}));
  EXPECT_EQ((std::vector<std::string>{"B1216     one"}), Examined());
}

// Keys are the first ten characters, so the two B12161901 lines tie and the month's goes first.
// After that B sorts before R and R before S. With a personal file present, one z line is
// delivered as well.
TEST_F(EventFiles, MergesByKeyWithTheMonthFileFirstOnEqualKeys) {
  Files(CrLfLines({"B12161901 month", "S12161760 month", "zzzzzzzzzz", "zzzzzzzzzz"}),
        CrLfLines({"B12161901 own", "R12       own", "zzzzzzzzzz", "zzzzzzzzzz"}));
  EXPECT_EQ((std::vector<std::string>{"B12161901 month", "B12161901 own", "R12       own", "S12161760 month",
                                      "zzzzzzzzzz"}),
            Examined());
}

TEST_F(EventFiles, SharedOpenGivesTheSameStream) {
  Files(CrLfLines({"B12161901 month", "S12161760 month", "zzzzzzzzzz", "zzzzzzzzzz"}),
        CrLfLines({"B12161901 own", "zzzzzzzzzz", "zzzzzzzzzz"}));
  EXPECT_EQ(Examined(false), Examined(true));
  EXPECT_EQ(system::kModeReadWrite, DosOpenMode());  // the share mode was set around the opens only
}

TEST_F(EventFiles, EmptyPersonalFileShowsTheFallbackAndListsTheMonthAlone) {
  // The lone Ctrl-Z ends the text at once: the file exists but has no line, so its title falls
  // back to the standard one.
  Files(CrLfLines({"S12161760 a", "S12161761 b", "zzzzzzzzzz", "zzzzzzzzzz"}), "\x1a");
  EXPECT_EQ((std::vector<std::string>{"S12161760 a", "S12161761 b"}), Examined(false, true));
  EXPECT_EQ(" Searching: \"KALVO.DEC\" - Basic Historical DataBase for Month of December\r\n"
            "       Plus \"KALVO.OWN\" - Personal Birthdays, Reminders & Important Dates\r\n\r\n",
            out_.Pending);
  // The "Searching" and "Plus" lines count, the blank line after them does not.
  EXPECT_EQ(2u, header_lines_);
}

TEST_F(EventFiles, MissingPersonalFileShowsNoPlusLine) {
  Files(CrLfLines({"S12161760 a", "zzzzzzzzzz", "zzzzzzzzzz"}), std::nullopt);
  EXPECT_EQ(" Searching: \"KALVO.DEC\" - Basic Historical DataBase for Month of December\r\n\r\n", Block());
  EXPECT_EQ(1u, header_lines_);
}

TEST_F(EventFiles, MissingMonthFileIsItsUserError) {
  EventsState events{};
  MaybeUserError error = OpenEventFiles(events, selected_, false);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(ExitCode::MissingMonthFile, error->Code);
  EXPECT_EQ(" **ERROR** Missing \"KALVO.DEC\" file", error->Line);
  EXPECT_EQ("", out_.Pending);
}

// POSIX lets a directory be opened for reading, so an open that succeeds does not prove there is a
// month file.
TEST_F(EventFiles, MonthFileThatIsADirectoryIsMissing) {
  kalvo::testing::MakeDirectory(dir_ / "KALVO.DEC");
  EventsState events{};
  EXPECT_NE(std::nullopt, OpenEventFiles(events, selected_, true));
}

TEST_F(EventFiles, HeaderLinesIndentedCutAndCounted) {
  Files(CrLfLines({"!First title", "!" + std::string(60, 'x'), "S12161760 a", "zzzzzzzzzz", "zzzzzzzzzz"}),
        CrLfLines({"S12161760 own", "zzzzzzzzzz", "zzzzzzzzzz"}));
  // 26 blanks are the width of the text before the first title, so further titles line up below
  // it. The 60 x's are cut to 50.
  EXPECT_EQ(" Searching: \"KALVO.DEC\" - First title\r\n" + std::string(26, ' ') + std::string(50, 'x') +
                "\r\n       Plus \"KALVO.OWN\" - Personal Birthdays, Reminders & Important Dates\r\n\r\n",
            Block());
  EXPECT_EQ(3u, header_lines_);
  EXPECT_EQ("S12161760 a", std::string(events_->MonthLine.Chars.data(), events_->MonthLine.Length));
}

// With no next line to read, the same line comes round again and loses one mark each time: "!!A",
// "!A", then "A", which is no longer a title.
TEST_F(EventFiles, LastHeaderLineShownUntilItsMarksAreGone) {
  Files(CrLfLines({"!!!A"}), std::nullopt);
  EXPECT_EQ(" Searching: \"KALVO.DEC\" - !!A\r\n" + std::string(26, ' ') + "!A\r\n" + std::string(26, ' ') +
                "A\r\n\r\n",
            Block());
}

// "!!" shrinks to "!" and then to nothing. The empty rest is still printed, indented, before the
// block closes.
TEST_F(EventFiles, LastHeaderLineOfMarksOnlyEnds) {
  Files(CrLfLines({"!Title", "!!"}), std::nullopt);
  EXPECT_EQ(" Searching: \"KALVO.DEC\" - Title\r\n" + std::string(26, ' ') + "!\r\n" + std::string(26, ' ') +
                "\r\n\r\n",
            Block());
}

// '{' is 0x7B, just above 'z' at 0x7A, so this key sorts after the z lines.
TEST_F(EventFiles, MonthKeyAboveEndKeyStillEndsTheStream) {
  Files(CrLfLines({"S12161760 a", "{bove all", "S12161761 c", "zzzzzzzzzz"}), std::nullopt);
  // Delivered in turn once no personal line is left, and the stream ends as it always does.
  EXPECT_EQ((std::vector<std::string>{"S12161760 a", "{bove all"}), Examined());
}

// Byte 0x80 must compare as unsigned, above 'z'; as a signed char it would come first. The line
// waits until the personal ones are through, and the two month lines behind it are the last two,
// which are not examined.
TEST_F(EventFiles, MonthKeyAboveEndKeyWaitsForThePersonalLines) {
  Files(CrLfLines({"\x80high", "S12161760 a", "zzzzzzzzzz"}),
        CrLfLines({"B12161901 own", "R12       own", "zzzzzzzzzz", "zzzzzzzzzz"}));
  EXPECT_EQ((std::vector<std::string>{"B12161901 own", "R12       own", "zzzzzzzzzz", "\x80high"}), Examined());
}

TEST_F(EventFiles, ShortLineTakesItsKeyFromEarlierLines) {
  Files(CrLfLines({"S12161760 long line", "B1", "zzzzzzzzzz", "zzzzzzzzzz"}), std::nullopt);
  EventsState events{};
  ASSERT_EQ(std::nullopt, OpenEventFiles(events, selected_, false));
  NextRecord(events);  // delivers the long line and reads "B1" in its place
  // "B1" overwrites two characters of the buffer, and the other eight, "2161760 ", remain from the
  // long line. The key is always ten characters, though the length is 2.
  EXPECT_EQ("B12161760 ", std::string(events.MonthKey.data(), 10));
  EXPECT_EQ(2, events.MonthLine.Length);
  CloseEventFiles(events);
}

// The state starts zeroed and no earlier line has filled the buffer, so the eight missing key
// characters are NUL.
TEST_F(EventFiles, ShortFirstLineTakesNulWhereNothingWasWritten) {
  Files(CrLfLines({"B1", "zzzzzzzzzz", "zzzzzzzzzz"}), std::nullopt);
  EventsState events{};
  ASSERT_EQ(std::nullopt, OpenEventFiles(events, selected_, false));
  EXPECT_EQ(std::string("B1\0\0\0\0\0\0\0\0", 10), std::string(events.MonthKey.data(), 10));
  CloseEventFiles(events);
}

// A bare LF does not end a line. The whole month file is one line, and the stream stops after the
// first personal line, as with any one-line month file.
TEST_F(EventFiles, LfOnlyFileIsOneLine) {
  Files("S12161760 a\nS12161761 b\nzzzzzzzzzz\nzzzzzzzzzz\n", CrLfLines({"B12161901 own", "zzzzzzzzzz", "zzzzzzzzzz"}));
  EXPECT_EQ((std::vector<std::string>{"B12161901 own"}), Examined());
  EXPECT_EQ("S12161760 a\nS12161761 b\nzzzzzzzzzz\nzzzzzzzzzz\n",
            std::string(events_->MonthLine.Chars.data(), events_->MonthLine.Length));
}

}  // namespace
}  // namespace kalvo::events
