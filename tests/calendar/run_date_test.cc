/*
 * Checks the greeting, the clock text and the opening line of a run. The table covers the hours at
 * which greeting and time format change. The ShowRunDate tests set a clock and options, pass the
 * argument words and compare every byte left pending in the console buffer, colour sequences and
 * line ends included. One form of the line uses the clock's date, the other a date word.
 */
#include "calendar/run_date.h"

#include <gtest/gtest.h>

namespace kalvo::calendar {
namespace {

struct TimeCase {
  const char* Name;
  int Hour, Minute;
  const char* GreetingA;
  const char* GreetingB;
  const char* Time;
  friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.Name; }
};

// Greetings change at 12 and at 18, so the rows stand on both sides of each limit. Morning hours
// are padded to two columns, while 13 becomes "1:00 PM" without a blank. Midnight stays hour 0 and
// is not turned into 12.
const TimeCase kTimeCases[] = {
    {"Midnight", 0, 7, "Good Morning!  ", " Good Morning! ", " 0:07 AM"},
    {"NineInTheMorning", 9, 5, "Good Morning!  ", " Good Morning! ", " 9:05 AM"},
    {"LastMorningMinute", 11, 59, "Good Morning!  ", " Good Morning! ", "11:59 AM"},
    {"Noon", 12, 0, "Good Afternoon!  ", " Good Afternoon! ", "12:00 PM"},
    {"LateNoon", 12, 59, "Good Afternoon!  ", " Good Afternoon! ", "12:59 PM"},
    {"One", 13, 0, "Good Afternoon!  ", " Good Afternoon! ", "1:00 PM"},
    {"LastAfternoonMinute", 17, 59, "Good Afternoon!  ", " Good Afternoon! ", "5:59 PM"},
    {"Six", 18, 0, "Good Evening!  ", " Good Evening! ", "6:00 PM"},
    {"NineInTheEvening", 21, 5, "Good Evening!  ", " Good Evening! ", "9:05 PM"},
    {"LastMinute", 23, 59, "Good Evening!  ", " Good Evening! ", "11:59 PM"},
};

class GreetingAndTime : public testing::TestWithParam<TimeCase> {};

TEST_P(GreetingAndTime, FollowTheHour) {
  const TimeCase& c = GetParam();
  EXPECT_EQ(c.GreetingA, GreetingFor(c.Hour, GreetingForm::ClockDate));
  EXPECT_EQ(c.GreetingB, GreetingFor(c.Hour, GreetingForm::DateWord));
  EXPECT_EQ(c.Time, ClockTimeText(c.Hour, c.Minute));
}

INSTANTIATE_TEST_SUITE_P(Hours, GreetingAndTime, testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DateFromClock, KeyHasLeadingZerosAndYearTextIsDecimal) {
  // The clock's fields are year, month, day, weekday, hour, minute and second; the weekday counts
  // Monday as 1, so this Tuesday is 2.
  SelectedDate date = DateFromClock({2024, 3, 5, 2, 8, 30, 0});
  EXPECT_EQ((std::array<char, 4>{'0', '3', '0', '5'}), date.Key);
  EXPECT_EQ("2024", date.YearText);
  EXPECT_EQ(3, date.Month);
  EXPECT_EQ(5, date.Day);
}

TEST(ShowRunDate, FormAWithTheClockDate) {
  CalendarState calendar;
  calendar.Clock = {1989, 12, 25, 1, 9, 5, 0};
  RunOptions options;
  system::ConsoleOut out;
  EXPECT_EQ(std::nullopt, ShowRunDate(calendar, options, {}, out));
  // The two blanks after "it's" are one separator and the padding of " 9:05 AM".
  EXPECT_EQ("Good Morning!  Today is Monday, December 25, 1989 and it's  9:05 AM\r\n\x1b[31;40m\r\n", out.Pending);
}

TEST(ShowRunDate, FormBWithADateWordAndNoColor) {
  CalendarState calendar;
  calendar.Clock = {1991, 12, 16, 1, 14, 0, 0};
  RunOptions options;
  options.NoColor = true;
  options.UseSystemDate = false;
  // DateArgIndex counts the words from 1, so 2 picks "1225" out of the list below.
  options.DateArgIndex = 2;
  system::ConsoleOut out;
  EXPECT_EQ(std::nullopt, ShowRunDate(calendar, options, {"NOCOLOR", "1225"}, out));
  EXPECT_EQ(" Good Afternoon!   Checking for History of December 25 \r\n\r\n", out.Pending);
  EXPECT_EQ("1991", calendar.Selected.YearText);
}

TEST(ShowRunDate, FormBInColour) {
  CalendarState calendar;
  calendar.Clock = {1991, 12, 16, 1, 19, 0, 0};
  RunOptions options;
  options.UseSystemDate = false;
  options.DateArgIndex = 1;
  system::ConsoleOut out;
  EXPECT_EQ(std::nullopt, ShowRunDate(calendar, options, {"0704"}, out));
  // The background goes back to black before the line end, so the red does not run past the text.
  EXPECT_EQ("\x1b[37;41m Good Evening!   Checking for History of July 4 \x1b[40m\r\n\x1b[31;40m\r\n", out.Pending);
}

TEST(ShowRunDate, BadDateWordWritesNothingOfTheGreeting) {
  CalendarState calendar;
  calendar.Clock = {1991, 12, 16, 1, 19, 0, 0};
  RunOptions options;
  options.UseSystemDate = false;
  options.DateArgIndex = 1;
  system::ConsoleOut out;
  MaybeUserError error = ShowRunDate(calendar, options, {"123"}, out);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(ExitCode::BadDateFormat, error->Code);
  EXPECT_EQ("\"123\" is not in MMDD month/date format.  Example: Dec. 25 = 1225", error->Line);
  // The word has to be checked before the greeting is written, and the error line is returned to
  // the caller, not put in the buffer.
  EXPECT_EQ("", out.Pending);
}

}  // namespace
}  // namespace kalvo::calendar
