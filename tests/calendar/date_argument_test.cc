/*
 * Checks how a typed MMDD word is judged and what applying it does to a selected date. A table of
 * words goes through CheckDateWord, and a row gives the exit code and the text expected after the
 * quoted word. Two more tests build a date from a fixed clock, apply a word with
 * ApplyDateArgument, and look at the date's fields and the error handed back.
 */
#include "calendar/date_argument.h"

#include <gtest/gtest.h>

#include "calendar/run_date.h"

namespace kalvo::calendar {
namespace {


struct DateWordCase {
  const char* Name;
  const char* Word;
  ExitCode Code;
  const char* Message;  // after the quoted word; nullptr when accepted
  // GoogleTest finds this through argument-dependent lookup and prints the row's name in place of
  // the struct's raw bytes.
  friend void PrintTo(const DateWordCase& c, std::ostream* os) { *os << c.Name; }
};

// Messages are compared to the last blank: two spaces stand before "Example" here and in kNumeric,
// but one in kInvalid.
const char* const kFormat = " is not in MMDD month/date format.  Example: Dec. 25 = 1225";
const char* const kNumeric = " for MMDD is not numeric.  Example: Dec. 25 = 1225";
const char* const kInvalid = " is not a valid date in MMDD format. Example: Dec. 25 = 1225";
const char* const kZero = " Month and/or day cannot by Zero!";

// Rows with several faults fix the order of the tests. "Clear" fails on length before its letters
// count, "1300" on month 13 before its zero day, and "0031" on its zero month before its day. No
// year is known, so "0229" passes.
const DateWordCase kCases[] = {
    {"Christmas", "1225", ExitCode::Ok, nullptr},
    {"LeapDayEveryYear", "0229", ExitCode::Ok, nullptr},
    {"LastOfDecember", "1231", ExitCode::Ok, nullptr},
    {"TooShort", "123", ExitCode::BadDateFormat, kFormat},
    {"TooLong", "12255", ExitCode::BadDateFormat, kFormat},
    {"MixedCaseOption", "Clear", ExitCode::BadDateFormat, kFormat},
    {"Letter", "12a5", ExitCode::DateNotNumeric, kNumeric},
    {"Point", "12.5", ExitCode::DateNotNumeric, kNumeric},
    {"FourLetterOption", "Once", ExitCode::DateNotNumeric, kNumeric},
    {"MonthBeforeZero", "1300", ExitCode::InvalidDate, kInvalid},
    {"Day32", "0132", ExitCode::InvalidDate, kInvalid},
    {"Swapped", "2512", ExitCode::InvalidDate, kInvalid},
    {"April31", "0431", ExitCode::InvalidDate, " There is no 31st day in April!"},
    {"February31", "0231", ExitCode::InvalidDate, " There is no 31st day in February!"},
    {"November31", "1131", ExitCode::InvalidDate, " There is no 31st day in November!"},
    {"February30", "0230", ExitCode::InvalidDate, " There is no 30th day in February!"},
    {"AllZero", "0000", ExitCode::InvalidDate, kZero},
    {"ZeroMonth", "0015", ExitCode::InvalidDate, kZero},
    {"ZeroDay", "1200", ExitCode::InvalidDate, kZero},
    {"ZeroMonthDay31", "0031", ExitCode::InvalidDate, kZero},
};

class DateWord : public testing::TestWithParam<DateWordCase> {};

TEST_P(DateWord, FirstFailingTestDecides) {
  const DateWordCase& c = GetParam();
  DateWordCheck check = CheckDateWord(c.Word);
  EXPECT_EQ(c.Code, check.Code);
  if (c.Message == nullptr) {
    EXPECT_EQ("", check.Message);
  } else {
    EXPECT_EQ(std::string("\"") + c.Word + "\"" + c.Message, check.Message);
  }
}

INSTANTIATE_TEST_SUITE_P(Words, DateWord, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ApplyDateArgument, KeepsTheWordAsKeyAndTheClockYear) {
  RunClock clock{1991, 12, 16, 1, 10, 0, 0};
  SelectedDate selected = DateFromClock(clock);
  EXPECT_EQ(std::nullopt, ApplyDateArgument("0704", selected));
  EXPECT_EQ(7, selected.Month);
  EXPECT_EQ(4, selected.Day);
  EXPECT_EQ((std::array<char, 4>{'0', '7', '0', '4'}), selected.Key);
  // The word carries no year, so the clock's stays.
  EXPECT_EQ("1991", selected.YearText);
}

TEST(ApplyDateArgument, ReturnsTheMessageLineOnFailure) {
  SelectedDate selected = DateFromClock({1991, 12, 16, 1, 10, 0, 0});
  MaybeUserError error = ApplyDateArgument("1325", selected);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(ExitCode::InvalidDate, error->Code);
  EXPECT_EQ("\"1325\" is not a valid date in MMDD format. Example: Dec. 25 = 1225", error->Line);
  // The refused "1325" has not touched the month taken from the clock.
  EXPECT_EQ(12, selected.Month);
}

}  // namespace
}  // namespace kalvo::calendar
