/*
 * Checks which event records a listing for one day prints, and in what form, by comparing the
 * exact console text and the resulting state. A table row supplies raw records; a fresh Listing
 * feeds them in order to ExamineRecord, and the text gathered in its console output is compared
 * with the row's expected string. Order matters within a row, because section, previous year and
 * line buffer carry over from one record to the next.
 */
#include "listing/record_match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace kalvo::listing {
namespace {

// The listing of a Monday, 16 December 1991, over records handed in one after the other.
struct Listing {
  explicit Listing(bool no_color = true, bool use_system_date = true) {
    calendar.Clock = {1991, 12, 16, 1, 10, 0, 0};
    // Derived from Clock, so it has to follow the assignment above.
    calendar.Selected = calendar::DateFromClock(calendar.Clock);
    options.NoColor = no_color;
    options.UseSystemDate = use_system_date;
    // Far more lines than these cases print, so the line count stays well below a full page.
    state.Page.PageLength = 32767;
  }
  // Examines each record through one line buffer, as the stream delivers them.
  std::string Examine(const std::vector<std::string>& records) {
    ListingContext context{calendar, options, state, out, in};
    for (const std::string& record : records) {
      // Only the record's own bytes are overwritten; later positions keep what the previous record
      // left. "B1" after the rejected "B02161901 february" therefore reads as type B, 12, 16, 1901
      // with Length 2: the date matches, no text remains, and a bare line end is printed.
      std::memcpy(line.Chars.data(), record.data(), record.size());
      // Length is one byte, so a record may have at most 255 characters.
      line.Length = static_cast<std::uint8_t>(record.size());
      ExamineRecord(context, line);
    }
    // Pending accumulates, so a second call on the same Listing returns the earlier output too.
    return out.Pending;
  }
  calendar::CalendarState calendar;
  RunOptions options;
  ListingState state;
  events::LineBuffer line;
  system::ConsoleOut out;
  system::ConsoleIn in;
};

struct RecordCase {
  const char* Name;
  std::vector<std::string> Records;
  std::string Expected;
  // Last and defaulted, so that rows leave it out unless they run as if a date word was given.
  bool UseSystemDate = true;
  friend void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.Name; }
};

// The headers stand above the tables because kCases concatenates them during static
// initialization, which follows definition order within a file.
const std::string kRemember = "\r\n Things to Remember for December 16: \r\n";
const std::string kHistory = "\r\n Events in History on December 16: \r\n";

// A record is a type letter, month in positions 2-3, day in 4-5, year in 6-9, a flag or weekday
// digit in 10, and text from 11. What precedes the text fills eight columns, whether "In 1901 ", "
// and " or blanks. The digit 2 matches this Monday, and such a record leaves the day blank.
const RecordCase kCases[] = {
    {"SameDay", {"B12161901 Born"}, "In 1901 Born\r\n"},
    {"MonthBlanks", {"B  161901 x"}, "In 1901 x\r\n"},
    {"MonthQuestionMarks", {"B??161901 x"}, "In 1901 x\r\n"},
    {"MonthBlankAndQuestionMark", {"B ?161901 x"}, "In 1901 x\r\n"},
    {"MonthQuestionMarkAndBlank", {"B? 161901 x"}, "In 1901 x\r\n"},
    {"MonthZeros", {"B00161901 x"}, "In 1901 x\r\n"},
    {"DayBlanks", {"B12  1901 x"}, "In 1901 x\r\n"},
    {"DayZeros", {"B12001901 x"}, "In 1901 x\r\n"},
    {"BothWildcardsNeverListed", {"B????1901 x", "B  001901 x"}, ""},
    {"OneBlankBesideADigit", {"B12 61901 x", "B1216 901 x"}, "    901 x\r\n"},
    {"DayWithQuestionMark", {"B121?1901 x"}, ""},
    {"OtherDay", {"B12171901 x", "B11161901 x"}, ""},
    {"YearWithMissingDigits", {"B121618   x"}, "In 18?? x\r\n"},
    {"YearBlankThenThreeDigits", {"B1216 874 x"}, "    874 x\r\n"},
    {"NoYear", {"B1216     x"}, "        x\r\n"},
    {"OtherFlagPrintedBeforeText", {"B12161901Xtext"}, "In 1901Xtext\r\n"},
    {"UnknownTypeInCurrentSection", {"X12161901 x"}, "In 1901 x\r\n"},
    {"CommentNeverPrinted", {"*1216     note"}, ""},
    {"SameYearJoinedWithAnd", {"B12161901 a", "B12161901 b", "B12161902 c"}, "In 1901 a\r\n    and b\r\nIn 1902 c\r\n"},
    {"NoYearTwiceJoinedInHistory", {"S1216     a", "S1216     b"}, kHistory + "        a\r\n    and b\r\n"},
    {"SameYearInRememberIsBlank", {"R12161901 a", "R12161901 b"}, kRemember + "In 1901 a\r\n        b\r\n"},
    {"SectionHeaderBreaksTheJoin", {"B12161901 a", "S12161901 b"}, "In 1901 a\r\n" + kHistory + "In 1901 b\r\n"},
    {"ContinuationUnderItsLine", {"S12161874 a;", "S12161874Cb", "S12161874 c"},
     kHistory + "In 1874 a;\r\n        b\r\nIn 1874 c\r\n"},
    {"ContinuationAfterNoYearIsJoined", {"S1216     a", "S1216    Cb"}, kHistory + "        a\r\n    and b\r\n"},
    {"WeekdayOnItsDay", {"R12      2meet"}, kRemember + "        meet\r\n"},
    {"WeekdayOtherDayStillOpensSection", {"R12      3meet"}, kRemember},
    {"WeekdayNeverWithADateWord", {"R12      2meet"}, kRemember, false},
    {"WeekdayBreaksTheJoin", {"R12161901 a", "R12      2b", "R12161901 c"},
     kRemember + "In 1901 a\r\n        b\r\nIn 1901 c\r\n"},
    {"WeekdayNeedsAMonth", {"R????    2meet"}, ""},
    {"RememberDirectlyToHistory", {"S12161901 a", "R12161901 late", "B12161901 late"}, kHistory + "In 1901 a\r\n"},
    {"BirthdayAfterRememberDropped", {"R12161901 a", "B12161901 late"}, kRemember + "In 1901 a\r\n"},
    {"ExactDateHighlighted", {"B12161991 now"}, "\aToday - now\r\n"},
    {"ExactDateWinsOverAnd", {"S12161991 a", "S12161991 b"}, kHistory + "\aToday - a\r\n\aToday - b\r\n"},
    {"ExactDateContinuation", {"S12161991 a", "S12161991Cb"}, kHistory + "\aToday - a\r\n\aToday - b\r\n"},
    {"WildcardNeverExact", {"B00161991 a"}, "In 1991 a\r\n"},
    // "B1" takes positions 3.. from the record before it, a rejected one that kept them as read.
    {"ShortLineTakesStalePositions", {"B02161901 february", "B1"}, "\r\n"},
    {"ShortLineAfterARewrittenOne", {"B12161901 long", "B1"}, "In 1901 long\r\n"},
    {"EmptyLineOnNulsRejected", {""}, ""},
};

class Record : public ::testing::TestWithParam<RecordCase> {};

TEST_P(Record, PrintsWhatBelongsToTheDay) {
  // A new Listing for each row, so no year, section or stale character leaks from one row into
  // another.
  Listing listing(true, GetParam().UseSystemDate);
  EXPECT_EQ(GetParam().Expected, listing.Examine(GetParam().Records));
}

INSTANTIATE_TEST_SUITE_P(Records, Record, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Record, RejectedRecordChangesNothing) {
  Listing listing;
  listing.Examine({"B12161901 a"});
  ListingState before = listing.state;
  // Type S would open the History section if accepted, so an unchanged Section shows that the date
  // is checked first.
  listing.Examine({"S12171901 other day"});
  EXPECT_EQ(before.PreviousYear, listing.state.PreviousYear);
  EXPECT_EQ(before.Section, listing.state.Section);
  EXPECT_EQ(before.Page.LineCount, listing.state.Page.LineCount);
}

TEST(Record, CountsPrintedLinesAndSectionHeaders) {
  Listing listing;
  listing.Examine({"B12161901 a", "*1216     not printed", "R12161901 b", "S12161901 c"});
  // In record order: a birthday line, nothing for the comment, a header of two lines (one blank)
  // and its line, then the same again for History, 7 in all.
  EXPECT_EQ(1 + 2 + 1 + 2 + 1, listing.state.Page.LineCount);
  EXPECT_EQ(ListSection::History, listing.state.Section);
}

struct HighlightCase {
  const char* Name;
  std::vector<std::string> Records;
  std::string Expected;
  friend void PrintTo(const HighlightCase& c, std::ostream* os) { *os << c.Name; }
};

// The bell and blinking yellow on blue mark "Today - x"; then attributes are reset and the
// section's own colour is set again: 33 for birthdays, 32 for Remember, 36 for History.
const HighlightCase kHighlightCases[] = {
    {"Birthdays", {"B12161991 x"}, "\a\x1b[5;33;44mToday - x\x1b[0;1;37;40m\x1b[33;40m\r\n"},
    {"Remember", {"R12161991 x"},
     "\r\n\x1b[37;46m Things to Remember for December 16: \x1b[32;40m\r\n"
     "\a\x1b[5;33;44mToday - x\x1b[0;1;37;40m\x1b[32;40m\r\n"},
    {"History", {"S12161991 x"},
     "\r\n\x1b[37;46m Events in History on December 16: \x1b[36;40m\r\n"
     "\a\x1b[5;33;44mToday - x\x1b[0;1;37;40m\x1b[36;40m\r\n"},
    {"OrdinaryLineWritesNoSequence", {"B12161901 x"}, "In 1901 x\r\n"},
};

class Highlight : public ::testing::TestWithParam<HighlightCase> {};

TEST_P(Highlight, InColourReturnsToTheSectionColour) {
  Listing listing(false);
  EXPECT_EQ(GetParam().Expected, listing.Examine(GetParam().Records));
}

INSTANTIATE_TEST_SUITE_P(Sections, Highlight, ::testing::ValuesIn(kHighlightCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Highlight, DateWordComparesWithTheClockYear) {
  Listing listing(true, false);
  // Key, Month and Day describe one date and are set together. The clock stays at 16 December
  // 1991, so the record for 25 December counts as today through the selected day and the clock's
  // year.
  listing.calendar.Selected.Key = {'1', '2', '2', '5'};
  listing.calendar.Selected.Month = 12;
  listing.calendar.Selected.Day = 25;
  EXPECT_EQ("\r\n Things to Remember for December 25: \r\n\aToday - x\r\n", listing.Examine({"R12251991 x"}));
}

}  // namespace
}  // namespace kalvo::listing
