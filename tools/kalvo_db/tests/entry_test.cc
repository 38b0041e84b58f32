#include "entries/entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "listing/record_match.h"

namespace kalvo::db {
namespace {

// Whether the program lists a birthday line with these date columns on a day of 2024, a leap
// year: its own examination of the record, which prints it or not.
bool ListedByProgram(std::string_view columns, int month, int day) {
  calendar::CalendarState calendar;  // the date word's date: the clock and its weekday play no part
  calendar::SelectedDate& selected = calendar.Selected;
  selected.Month = static_cast<std::int16_t>(month);
  selected.Day = static_cast<std::int16_t>(day);
  selected.Year = 2024;
  selected.YearText = "2024";
  std::string key = DateColumnsOf(month, day);
  std::copy(key.begin(), key.end(), selected.Key.begin());
  RunOptions options;
  options.NoColor = true;
  listing::ListingState state;
  state.Page.PageLength = 32767;
  system::ConsoleOut out;
  system::ConsoleIn in;
  listing::ListingContext context{calendar, options, state, out, in};
  std::string record = "B" + std::string(columns) + "     x";
  LineBuffer line;
  std::memcpy(line.Chars.data(), record.data(), record.size());
  line.Length = static_cast<std::uint8_t>(record.size());
  listing::ExamineRecord(context, line);
  return !out.Pending.empty();
}

// Whether the date columns as kalvo-db reads them name that day.
bool ListedByTheRules(const DateColumns& date, int month, int day) {
  return date.MatchesADay() && (date.Month == 0 || date.Month == month) && (date.Day == 0 || date.Day == day);
}

struct ColumnsCase {
  const char* Name;
  const char* Columns;
  bool Matches;  // on some day of the year
  friend void PrintTo(const ColumnsCase& c, std::ostream* os) { *os << c.Name; }
};

const ColumnsCase kColumnsCases[] = {
    {"Day", "1216", true},
    {"EveryMonthByQuestionMarks", "??16", true},
    {"EveryMonthByBlanks", "  16", true},
    {"EveryMonthByZeros", "0016", true},
    {"EveryMonthByAMix", " ?16", true},
    {"EveryDayByQuestionMarks", "12??", true},
    {"EveryDayByBlanks", "12  ", true},
    {"EveryDayByZeros", "1200", true},
    {"LeapDay", "0229", true},
    {"NoThirtiethOfFebruary", "0230", false},
    {"NoThirtyFirstOfApril", "0431", false},
    {"LastOfApril", "0430", true},
    {"ThirtyFirstOfEveryMonth", "??31", true},
    {"NoDayPastThirtyOne", "??32", false},
    {"NoThirteenthMonth", "1301", false},
    {"NoMonthAndNoDay", "1345", false},
    {"BlankBesideADigitInTheMonth", " 916", false},
    {"DigitBesideABlankInTheMonth", "9 16", false},
    {"QuestionMarkBesideADigitInTheDay", "121?", false},
    {"LettersInTheDay", "12ab", false},
    {"BothWildcards", "????", false},
    {"BothWildcardsOfZeros", "0000", false},
    {"BothWildcardsOfBlanks", "    ", false},
};

class DateColumnsRead : public ::testing::TestWithParam<ColumnsCase> {};

// Every day of a leap year: kalvo-db's reading of the date columns names exactly the days on
// which the program lists the line.
TEST_P(DateColumnsRead, NameTheDaysTheProgramListsTheLineOn) {
  DateColumns date = ReadDateColumns(GetParam().Columns);
  EXPECT_EQ(GetParam().Matches, date.MatchesADay()) << date.Problem;
  int days = 0;
  for (unsigned m = 1; m <= 12; ++m) {
    for (unsigned d = 1; d <= 31; ++d) {
      if (!std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::month{m}, std::chrono::day{d}}.ok()) {
        continue;
      }
      bool listed = ListedByProgram(GetParam().Columns, static_cast<int>(m), static_cast<int>(d));
      EXPECT_EQ(listed, ListedByTheRules(date, static_cast<int>(m), static_cast<int>(d))) << m << "/" << d;
      days += listed ? 1 : 0;
    }
  }
  EXPECT_EQ(GetParam().Matches, days > 0);
}

INSTANTIATE_TEST_SUITE_P(Columns, DateColumnsRead, ::testing::ValuesIn(kColumnsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Date columns and every reason they match no date, in the words check and add both use.
struct ReasonCase {
  const char* Name;
  const char* Columns;
  const char* Problem;
  friend void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.Name; }
};

const ReasonCase kReasonCases[] = {
    {"DayOfItsMonth", "0230", "there is no day 30 in February"},
    {"DayPastAnyMonthOfItsMonth", "0245", "there is no day 45 in February"},
    {"DayOfEveryMonth", "??32", "there is no day 32"},
    {"Month", "1301", "there is no month 13"},
    {"MonthAndDayPastAnyMonth", "1332", "there is no month 13; there is no day 32"},
    {"MonthAndADayThatSomeMonthHas", "1331", "there is no month 13"},
    {"BlankBesideADigit", "1 16",
     "month \"1 \" is no wildcard: a blank or '?' beside a digit matches nothing (a single digit is written \"01\")"},
    {"BadMonthAndBadDay", "1 ab",
     "month \"1 \" is no wildcard: a blank or '?' beside a digit matches nothing (a single digit is written \"01\"); "
     "day \"ab\" is neither two digits nor a wildcard"},
    {"LetterBesideADigit", "12a1", "day \"a1\" is neither two digits nor a wildcard"},
    {"DigitBesideALetter", "1a16", "month \"1a\" is neither two digits nor a wildcard"},
    {"ControlCharacterShown", "12\x01" "5", "day \".5\" is neither two digits nor a wildcard"},
};

class DateColumnsReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(DateColumnsReason, TellsEveryReasonOnce) { EXPECT_EQ(GetParam().Problem, ReadDateColumns(GetParam().Columns).Problem); }

INSTANTIATE_TEST_SUITE_P(Reasons, DateColumnsReason, ::testing::ValuesIn(kReasonCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A date from outside, and why it is none.
struct OutsideDateCase {
  const char* Name;
  int Month, Day;
  std::optional<int> Year;
  const char* Problem;
  friend void PrintTo(const OutsideDateCase& c, std::ostream* os) { *os << c.Name; }
};

const OutsideDateCase kOutsideDates[] = {
    {"Day", 12, 16, std::nullopt, ""},
    {"DayOfAYear", 12, 16, 1991, ""},
    {"MonthThirteen", 13, 1, std::nullopt, "there is no month 13"},
    {"MonthNinetyNine", 99, 1, 1990, "there is no month 99"},
    {"MonthNegative", -1, 1, std::nullopt, "there is no month -1"},
    {"MonthZeroIsNoWildcard", 0, 1, std::nullopt, "there is no month 00"},
    {"DayZeroIsNoWildcard", 3, 0, std::nullopt, "there is no day 00 in March"},
    {"ThirtiethOfFebruary", 2, 30, std::nullopt, "there is no day 30 in February"},
    {"ThirtyFirstOfApril", 4, 31, 2024, "there is no day 31 in April"},
    {"DayThirtyTwo", 1, 32, std::nullopt, "there is no day 32 in January"},
    {"LeapDayWithoutAYear", 2, 29, std::nullopt, ""},
    {"LeapDayOfALeapYear", 2, 29, 2000, ""},
    {"LeapDayOfACommonYear", 2, 29, 1900, "there is no 29 February in 1900"},
    {"LeapDayOfAnEarlyCommonYear", 2, 29, 7, "there is no 29 February in 0007"},
    {"FirstYear", 1, 1, 1, ""},
    {"LastYear", 12, 31, 9999, ""},
    {"YearZero", 1, 1, 0, "there is no year 0 in the year columns (0001 to 9999)"},
    {"YearOfFiveDigits", 1, 1, 10000, "there is no year 10000 in the year columns (0001 to 9999)"},
};

class OutsideDate : public ::testing::TestWithParam<OutsideDateCase> {};

TEST_P(OutsideDate, IsADayOfTheCalendarOrSaysWhyNot) {
  EXPECT_EQ(GetParam().Problem, NoSuchDate(GetParam().Month, GetParam().Day, GetParam().Year));
}

INSTANTIATE_TEST_SUITE_P(Dates, OutsideDate, ::testing::ValuesIn(kOutsideDates),
                         [](const auto& info) { return std::string(info.param.Name); });

// Every month and day number that the date columns can hold: the check from outside takes exactly
// those that name a day of the program's listing, in the words of the columns' own reasons.
TEST(NoSuchDate, TakesWhatTheDateColumnsListAndSpeaksAsTheyDo) {
  for (int month = 0; month <= 99; ++month) {
    for (int day = 0; day <= 99; ++day) {
      std::string columns = DateColumnsOf(month, day);
      DateColumns read = ReadDateColumns(columns);
      bool a_day = month != 0 && day != 0 && read.MatchesADay();
      ASSERT_EQ(a_day, NoSuchDate(month, day).empty()) << columns;
      if (month != 0 && day != 0 && !a_day) {
        EXPECT_EQ(0u, read.Problem.find(NoSuchDate(month, day))) << columns;
      }
    }
  }
}

// The days of a month and the leap years, against the standard library's calendar.
TEST(DaysIn, KeepsTheGregorianCalendar) {
  for (int year = 1600; year <= 2400; ++year) {
    EXPECT_EQ(std::chrono::year{year}.is_leap(), IsLeap(year)) << year;
    for (unsigned m = 1; m <= 12; ++m) {
      auto last = std::chrono::year_month_day_last{std::chrono::year{year}, std::chrono::month_day_last{std::chrono::month{m}}};
      ASSERT_EQ(static_cast<int>(static_cast<unsigned>(last.day())), DaysInMonthOf(year, static_cast<int>(m)))
          << year << "-" << m;
    }
  }
  EXPECT_EQ(29, DaysIn(2));  // the files have no year: a line of 29 February is listed in leap years
  EXPECT_EQ(0, DaysIn(13));
}

// The days of 2024 on which the program lists a line with these date columns from a file of
// file_month (0: the personal file), as "MMDD" strings.
std::vector<std::string> DaysListed(std::string_view columns, int file_month) {
  std::vector<std::string> days;
  for (int month = 1; month <= 12; ++month) {
    if (file_month != 0 && month != file_month) continue;
    for (int day = 1; day <= DaysInMonthOf(2024, month); ++day) {
      if (ListedByProgram(columns, month, day)) days.push_back(DateColumnsOf(month, day));
    }
  }
  return days;
}

// Every spelling of the date columns, in the personal file and in a month file: two lines are
// the same entry for import exactly when the program lists them on the same days.
TEST(SameEntryKey, IsTheSameForDateColumnsListedOnTheSameDays) {
  const char* const kSpellings[] = {"0105", "0100", "01  ", "01??", "01 ?", "01? ", "0005", "  05", "??05", " ?05",
                                    "0205", "02??", "0200", "??06", "0000", "????", "    ", "1 05", "01 5", "1305"};
  for (int file_month : {0, 1, 2}) {
    for (const char* a : kSpellings) {
      std::vector<std::string> days_a = DaysListed(a, file_month);
      if (days_a.empty()) continue;
      for (const char* b : kSpellings) {
        std::vector<std::string> days_b = DaysListed(b, file_month);
        if (days_b.empty()) continue;
        EXPECT_EQ(days_a == days_b, SameEntryKey(std::string("R") + a + "    2Meet", file_month) ==
                                        SameEntryKey(std::string("B") + b + "    2Meet", file_month))
            << a << " and " << b << " in a file of month " << file_month;
      }
    }
  }
}

// Lines and whether import takes them for the same entry: their texts as import reads a text.
struct SameTextCase {
  const char* Name;
  std::string First, Second;
  bool Same;
  friend void PrintTo(const SameTextCase& c, std::ostream* os) { *os << c.Name; }
};

const SameTextCase kSameTexts[] = {
    {"TrailingBlanks", "R0101     Meet   ", "R0101     Meet", true},
    {"CodePage437AndUtf8", "B07041990 J\x81rgen born", "B07041990 J\xC3\xBCrgen born", true},
    {"ControlsAsBlanks", "R0101     a\x1B[1mb\x07", "R0101     a [1mb", true},
    {"RunsOfBlanks", "R0101     a   b", "R0101     a b", true},
    {"FlagPrintedBeforeTheText", "R0101    *Star", "R0101     *Star", true},
    {"WeekdayFlagIsNoText", "R01      2Meet", "R01       2Meet", false},
    {"OtherYear", "R01011990 Meet", "R01011991 Meet", false},
    {"OtherText", "R0101     Meet", "R0101     Meat", false},
    {"CaseCounts", "R0101     Meet", "R0101     meet", false},
};

class SameEntryText : public ::testing::TestWithParam<SameTextCase> {};

TEST_P(SameEntryText, IsTheTextAsImportReadsIt) {
  EXPECT_EQ(GetParam().Same, SameEntryKey(GetParam().First) == SameEntryKey(GetParam().Second));
}

INSTANTIATE_TEST_SUITE_P(Texts, SameEntryText, ::testing::ValuesIn(kSameTexts),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(YearColumns, TakeFourDigitsOrTheLastTwoUnknown) {
  for (const char* year : {"1874", "187?", "18??"}) EXPECT_TRUE(IsWrittenYear(year)) << year;
  for (const char* year : {"18?4", "1?74", "874", "18745", "18 4", "abcd"}) EXPECT_FALSE(IsWrittenYear(year)) << year;
  EXPECT_EQ("18  ", YearColumnsOf("18??"));
  EXPECT_EQ("187 ", YearColumnsOf("187?"));
}

// The export writes an entry's text as the listing prints it, and an import of that export takes
// the year back into the year columns.
TEST(ListedYear, GoesOutAndComesBackTheSame) {
  EXPECT_EQ("In 1770 Beethoven baptised", ListedSummary("1770", "Beethoven baptised"));
  EXPECT_EQ("In 18?? A fire", ListedSummary("18  ", "A fire"));
  EXPECT_EQ("Rent", ListedSummary("    ", "Rent"));
  for (const char* year : {"1770", "18  ", "187 "}) {
    std::string text = ListedSummary(year, "x y"), taken;
    ASSERT_TRUE(TakeListedYear(text, taken)) << year;
    EXPECT_EQ(year, taken);
    EXPECT_EQ("x y", text);
  }
  std::string plain = "In the year of the fire";
  std::string year = "    ";
  EXPECT_FALSE(TakeListedYear(plain, year));
  EXPECT_EQ("In the year of the fire", plain);
}

TEST(MonthFile, IsNamedByItsMonthAndListsOnlyItsOwn) {
  EXPECT_EQ("KALVO.MAR", MonthFileName(3));
  EXPECT_EQ(3, MonthOfFileName("/data/KALVO.MAR"));
  EXPECT_EQ(0, MonthOfFileName("/data/KALVO.OWN"));
  EXPECT_EQ(0, MonthOfFileName("KALVO.mar"));
  EXPECT_TRUE(ListedFrom(0, 5));
  EXPECT_TRUE(ListedFrom(3, 0));
  EXPECT_TRUE(ListedFrom(3, 3));
  EXPECT_FALSE(ListedFrom(1, 5));
  EXPECT_EQ("", WrongMonthFile("d/KALVO.MAY", 5));
  EXPECT_EQ("", WrongMonthFile("d/KALVO.OWN", 5));
  EXPECT_EQ("a line of May in KALVO.JAN: the program reads this file only for days of January, so the line is "
            "never listed (it belongs in KALVO.MAY or KALVO.OWN)",
            WrongMonthFile("d/KALVO.JAN", 5));
}

TEST(EntryProblem, RefusesAWeekdayLineThatNeedsAContinuationLine) {
  NewEntry fits{'R', "12??", "    ", {std::string(kTextWidth, 'x')}, '2'};
  EXPECT_EQ("", EntryProblem(fits));
  NewEntry wide = fits;
  wide.Texts.front() += "x";
  EXPECT_EQ("a weekday line must fit on one line, with 245 bytes of text at most", EntryProblem(wide));
  wide.Flag = ' ';
  EXPECT_EQ("", EntryProblem(wide));  // without a weekday it goes on in continuation lines
}

TEST(FormatEntry, CutsAWideTextAtABlankIntoContinuationLines) {
  NewEntry entry{'S', "0704", "1776", {std::string(200, 'a') + " " + std::string(100, 'b'), "next"}};
  std::vector<std::string> lines = FormatEntry(entry);
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("S07041776 " + std::string(200, 'a'), lines[0]);
  EXPECT_EQ("S07041776C" + std::string(100, 'b'), lines[1]);
  EXPECT_EQ("S07041776Cnext", lines[2]);

  NewEntry unbroken{'R', "12??", "    ", {std::string(300, 'x')}};
  lines = FormatEntry(unbroken);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(255u, lines[0].size());
  EXPECT_EQ("R12??    C" + std::string(55, 'x'), lines[1]);
}

TEST(FormatEntry, CutsAnUnbrokenUtf8TextBetweenCharacters) {
  // 244 ASCII bytes and then "\xC3\x84" (A umlaut) across the 245th and 246th byte.
  std::string text = std::string(244, 'a') + "\xC3\x84" + std::string(10, 'b');
  std::vector<std::string> lines = FormatEntry(NewEntry{'B', "0101", "    ", {text}});
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("B0101     " + std::string(244, 'a'), lines[0]);
  EXPECT_EQ("B0101    C\xC3\x84" + std::string(10, 'b'), lines[1]);

  // A four-byte character that would straddle the cut goes whole to the next line.
  std::string emoji = std::string(243, 'a') + "\xF0\x9F\x8E\x82" + "z";
  lines = FormatEntry(NewEntry{'B', "0101", "    ", {emoji}});
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(10u + 243u, lines[0].size());
  EXPECT_EQ("B0101    C\xF0\x9F\x8E\x82z", lines[1]);

  // A text that starts with a blank has no blank to cut at either.
  std::string led = " " + std::string(243, 'a') + "\xC3\x84" + "z";
  lines = FormatEntry(NewEntry{'B', "0101", "    ", {led}});
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("B0101      " + std::string(243, 'a'), lines[0]);
  EXPECT_EQ("B0101    C\xC3\x84z", lines[1]);
}

}  // namespace
}  // namespace kalvo::db
