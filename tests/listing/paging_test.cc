/*
 * Checks how a listing breaks into pages: lines are counted, and once the count passes the page
 * length a prompt is written, one line of input is read and the count starts again at zero. The
 * tests call PrintKeyNotice and CheckPage directly, or feed records through ExamineRecord, then
 * compare the exact bytes written. They set the options before deriving the page length, and the
 * starting count before the call under test, as both steer the outcome.
 */
#include "listing/paging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "listing/record_match.h"
#include "run/options.h"
#include "support/temp_dir.h"
#include "system/files.h"

namespace kalvo::listing {
namespace {

using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

const std::string kPrompt = "   >>> Hit \"Enter\" to Continue <<<   ";

struct NoticeCase {
  const char* Name;
  bool NoWarn, NoPause, Line43, NoColor;
  std::string Expected;
  int Count;
  friend void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.Name; }
};

// The literals are split after \xAE because a hex escape takes in every hex digit that follows,
// and the C of Ctrl is one.
const std::string kNotice25 =
    "\xFE\xFE 25 lines/page \xFE\xFE \xAE" "Ctrl-S\xAF Pauses \xFE\xFE \xAE" "Ctrl-Q\xAF Resumes \xFE\xFE \xAE"
    "Ctrl-C\xAF Quits \xFE\xFE\r\n\r\n";

// Stays below kNotice25, whose text it copies at start-up. For Line43, substr(5) drops the two
// \xFE bytes, the space and "25", so that "43" takes their place.
const NoticeCase kNoticeCases[] = {
    {"Default", false, false, false, true, kNotice25, 2},
    {"Colour", false, false, false, false, "\x1b[0;1;33;40m" + kNotice25, 2},
    {"Line43", false, false, true, true, "\xFE\xFE 43" + kNotice25.substr(5), 2},
    {"NoWarn", true, false, false, true, "", 0},
    {"NoPause", false, true, false, true, "", 0},
};

class KeyNotice : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(KeyNotice, ShowsThePageSizeAndCountsTwo) {
  const NoticeCase& c = GetParam();
  RunOptions options;
  options.ShowNotice = !c.NoWarn;
  options.NoPause = c.NoPause;
  options.Line43 = c.Line43;
  options.NoColor = c.NoColor;
  PageState page;
  page.PageLength = run::PageLengthFor(options);
  system::ConsoleOut out;
  PrintKeyNotice(options, page, out);
  EXPECT_EQ(c.Expected, out.Pending);
  EXPECT_EQ(c.Count, page.LineCount);
}

INSTANTIATE_TEST_SUITE_P(Options, KeyNotice, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A listing of 16 December whose pauses read from a file standing for the keyboard.
struct Paged {
  explicit Paged(const std::string& keys = "") {
    WriteFileBytes(dir / "keys", keys);
    system::OpenFile(dir / "keys", system::kModeRead, in.Fd);
    out.Fd = kalvo::testing::OpenDescriptor(dir / "out", true);
    calendar.Clock = {1991, 12, 16, 1, 10, 0, 0};
    calendar.Selected = calendar::DateFromClock(calendar.Clock);
    options.NoColor = true;
  }
  // Everything written so far.
  std::string Output() {
    system::Flush(out);
    return kalvo::testing::ReadFileBytes(dir / "out");
  }
  // Bytes past the new length keep what an earlier record left there. A record must fit in Chars
  // and have at most 255 characters, as Length is one byte.
  void Examine(const std::string& record) {
    std::memcpy(line.Chars.data(), record.data(), record.size());
    line.Length = static_cast<std::uint8_t>(record.size());
    ExamineRecord(context, line);
  }
  // The number of printed record lines before the first prompt; 0 when there is none.
  int RecordsBeforeFirstPause(int records) {
    // Each record has a year of its own, so none is joined to the line before. The whole output is
    // searched each time, so an earlier prompt would give 1 at once.
    for (int i = 0; i < records; ++i) {
      Examine("B1216" + std::to_string(1800 + i) + " born");
      if (Output().find(kPrompt) != std::string::npos) return i + 1;
    }
    return 0;
  }
  TempDir dir;
  calendar::CalendarState calendar;
  RunOptions options;
  ListingState state;
  events::LineBuffer line;
  system::ConsoleOut out;
  system::ConsoleIn in;
  // Works on the members above, so tests may change options and state after construction; a copied
  // Paged would still act on the original's.
  ListingContext context{calendar, options, state, out, in};
};

struct PauseCase {
  const char* Name;
  bool NoWarn, Line43, Line50, NoPause;
  // By default 7 + 2 + 13 = 22, the first count above 21. With 43 lines, 7 + 2 + 31 = 40 passes
  // 39.
  int FirstPauseAfter;
  friend void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.Name; }
};

// No personal file and no header lines: 6 + 1 before the notice, 2 for the notice.
const PauseCase kPauseCases[] = {
    {"Default", false, false, false, false, 13},
    {"NoWarn", true, false, false, false, 15},
    {"Line43", false, true, false, false, 31},
    {"Line50", false, false, true, false, 38},
    {"NoPause", false, false, false, true, 0},
};

class FirstPause : public ::testing::TestWithParam<PauseCase> {};

TEST_P(FirstPause, ComesWhenTheCountPassesThePageLength) {
  const PauseCase& c = GetParam();
  Paged paged;
  paged.options.ShowNotice = !c.NoWarn;
  paged.options.Line43 = c.Line43;
  paged.options.Line50 = c.Line50;
  paged.options.NoPause = c.NoPause;
  paged.state.Page.PageLength = run::PageLengthFor(paged.options);
  paged.state.Page.LineCount = 7;
  PrintKeyNotice(paged.options, paged.state.Page, paged.out);
  // 60 records go well beyond the latest expected pause, 38, so a result of 0 shows that NoPause
  // holds.
  EXPECT_EQ(c.FirstPauseAfter, paged.RecordsBeforeFirstPause(60));
}

INSTANTIATE_TEST_SUITE_P(Options, FirstPause, ::testing::ValuesIn(kPauseCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(CheckPage, PromptWithoutColourResetsTheCountAndBreaksTheJoin) {
  Paged paged;
  paged.state.Page.LineCount = 22;
  paged.state.PreviousYear = {'1', '9', '0', '1'};
  CheckPage(paged.context);
  EXPECT_EQ("\r\n" + kPrompt + "\r\n", paged.Output());
  EXPECT_EQ(0, paged.state.Page.LineCount);
  // The changed last character matches no year in digits, so the next record starts a line of its
  // own.
  EXPECT_EQ((std::array<char, 4>{'1', '9', '0', '&'}), paged.state.PreviousYear);
}

TEST(CheckPage, PromptInColourReturnsToTheSectionColour) {
  Paged paged;
  paged.options.NoColor = false;
  paged.state.Section = ListSection::Remember;
  paged.state.Page.LineCount = 22;
  CheckPage(paged.context);
  // Yellow on red for the prompt, black on black after it, then the section's green on black.
  EXPECT_EQ("\r\n\x1b[33;41m" + kPrompt + "\x1b[30;40m\x1b[32;40m\r\n", paged.Output());
}

TEST(CheckPage, NoPauseAtThePageLengthItself) {
  Paged paged;
  paged.state.Page.LineCount = 21;
  CheckPage(paged.context);
  EXPECT_EQ("", paged.Output());
}

TEST(CheckPage, ReadsOneLineAtEachPauseAndGoesOnAtTheEndOfInput) {
  Paged paged("first\r\nsecond\n");
  // Two pauses take the two lines; the third meets the end of input and still resets the count.
  for (int i = 0; i < 3; ++i) {
    paged.state.Page.LineCount = 30;
    CheckPage(paged.context);
    EXPECT_EQ(0, paged.state.Page.LineCount);
  }
  EXPECT_TRUE(paged.in.AtEnd);
}

TEST(CheckPage, RejectedRecordNeverPauses) {
  Paged paged;
  paged.state.Page.LineCount = 40;
  paged.Examine("B12171901 another day");
  EXPECT_EQ("", paged.Output());
  // An accepted record leads to the page check even when it prints nothing; the rejected one above
  // left the count of 40 unchecked.
  paged.Examine("*1216     accepted, not printed");
  EXPECT_EQ("\r\n" + kPrompt + "\r\n", paged.Output());
}

TEST(CheckPage, FirstLineAfterAPauseIsNeverJoined) {
  Paged paged;
  paged.state.Page.LineCount = 21;
  paged.Examine("B12161901 a");  // brings the count to 22: the pause follows
  paged.Examine("B12161901 b");
  EXPECT_EQ("In 1901 a\r\n\r\n" + kPrompt + "\r\nIn 1901 b\r\n", paged.Output());
}

TEST(CountLines, StopsAtTheLargestValue) {
  PageState page;
  page.LineCount = 32766;
  // 32766 + 2 would be 32768, one more than a signed 16-bit number holds.
  CountLines(page, 2);
  EXPECT_EQ(32767, page.LineCount);
}

}  // namespace
}  // namespace kalvo::listing
