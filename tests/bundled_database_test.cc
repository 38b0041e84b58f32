// The bundled database in data/: every file in the exact event-file format, and enough on every day.
#include <algorithm>
#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace kalvo::testing {
namespace {

using Problems = std::vector<std::string>;

// What the checks need to know of one month file; Days bounds the day column and also sets how
// many days DayMinimumProblems goes through.
struct MonthFile {
  const char* Name;       // KALVO.JAN ...
  const char* MonthName;  // what its header line names
  int Days;               // February with its 29th
};

// The order matters: a row's index plus one is its month number, and the checks get back to the
// row with month - 1.
constexpr std::array<MonthFile, 12> kMonthFiles = {{
    {"KALVO.JAN", "January", 31}, {"KALVO.FEB", "February", 29}, {"KALVO.MAR", "March", 31},
    {"KALVO.APR", "April", 30},   {"KALVO.MAY", "May", 31},       {"KALVO.JUN", "June", 30},
    {"KALVO.JUL", "July", 31},    {"KALVO.AUG", "August", 31},    {"KALVO.SEP", "September", 30},
    {"KALVO.OCT", "October", 31}, {"KALVO.NOV", "November", 30},  {"KALVO.DEC", "December", 31},
}};

// Compared as a whole line, so a trailing blank would spoil it. 'z' sorts after the entry letters
// 'B', 'R' and 'S', which lets OrderProblems accept it at the end.
constexpr std::string_view kClosingLine = "zzzzzzzzzz";
constexpr int kLeastEventsPerDay = 3;
constexpr int kLeastBirthdaysPerDay = 1;

// The month (1..12) of a month file's name; 0 for any other file.
int MonthOfFile(std::string_view name) {
  // The match is exact, case included. KALVO.OWN gives 0, and that is how the later checks tell
  // the personal file from a month file.
  for (std::size_t i = 0; i < kMonthFiles.size(); ++i) {
    if (name == kMonthFiles[i].Name) return static_cast<int>(i + 1);
  }
  return 0;
}

std::string Where(std::string_view name, std::size_t line_index) {
  return std::string(name) + " line " + std::to_string(line_index + 1) + ": ";
}

// The lines of a file without their line ends, cut at CR LF.
std::vector<std::string> LinesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only the pair cuts; a lone CR or LF stays inside its line. "A\r\nB" gives "A" here and "B"
  // from the leftover step below.
  for (std::size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  // After a final CR LF, start equals the size and no empty line is added, so the closing lines
  // really are the last two elements.
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

// Every line ends with CR LF, the last one too; no CR or LF stands alone, and no Ctrl-Z cuts it short.
Problems LineEndProblems(std::string_view name, const std::string& bytes) {
  Problems problems;
  std::size_t line = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    bool cr_lf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
    if (cr_lf) {
      ++line;
      // Steps over the LF of the pair, which would otherwise be reported as an LF without CR.
      ++i;
    } else if (bytes[i] == '\r') {
      problems.push_back(Where(name, line) + "CR without LF");
    } else if (bytes[i] == '\n') {
      problems.push_back(Where(name, line) + "LF without CR");
    } else if (bytes[i] == '\x1A') {
      problems.push_back(Where(name, line) + "Ctrl-Z ends the file here");
    }
  }
  // The size is tested first because size() - 2 would wrap round on a shorter file and compare
  // would throw. An empty file is reported here as well.
  if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
    problems.push_back(std::string(name) + ": does not end with CR LF");
  }
  return problems;
}

// No line is longer than the 255 characters the reader keeps.
Problems LengthProblems(std::string_view name, const std::vector<std::string>& lines) {
  Problems problems;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The line ends are already cut off, so 255 characters of text pass and 256 do not.
    if (lines[i].size() > 255) problems.push_back(Where(name, i) + "over 255 characters");
  }
  return problems;
}

// The first ten characters of each line, compared as unsigned bytes, never go down.
Problems OrderProblems(std::string_view name, const std::vector<std::string>& lines) {
  Problems problems;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view previous = std::string_view(lines[i - 1]).substr(0, 10);
    std::string_view current = std::string_view(lines[i]).substr(0, 10);
    // A strict comparison, so equal keys may follow each other in any order. The casts make the
    // byte 0xE9 count as 233 and sort after 'C' (67), whether or not char is signed.
    bool descends = std::lexicographical_compare(
        current.begin(), current.end(), previous.begin(), previous.end(),
        [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
    if (descends) problems.push_back(Where(name, i) + "out of order");
  }
  return problems;
}

// A header line first (a month file's names its month), and the two closing lines last.
Problems FrameProblems(std::string_view name, const std::vector<std::string>& lines) {
  Problems problems;
  // The emptiness tests must come before the first character is read. The month's name is looked
  // for only once a header is there, so a missing header gives one problem, not two.
  if (lines.empty() || lines[0].empty() || lines[0][0] != '!') {
    problems.push_back(std::string(name) + ": no header line");
  } else if (int month = MonthOfFile(name);
             month != 0 && lines[0].find(kMonthFiles[static_cast<std::size_t>(month - 1)].MonthName) == std::string::npos) {
    problems.push_back(std::string(name) + ": the header line does not name the month");
  }
  // Three lines are the least that can hold a header and two closing lines; the size test also
  // keeps the two indexes from wrapping below zero.
  if (lines.size() < 3 || lines[lines.size() - 1] != kClosingLine || lines[lines.size() - 2] != kClosingLine) {
    problems.push_back(std::string(name) + ": the two closing lines of ten 'z' are missing");
  }
  return problems;
}

// "00" is a wildcard here although TwoDigits reads it as 0, so a caller has to ask this first or
// demand a value above 0. A form such as "1?" fails both functions and ends up as a problem.
bool IsWildcard(std::string_view field) {
  return field == "00" || field == "  " || field == "??" || field == " ?" || field == "? ";
}

// The value of two digits; -1 when they are not two digits.
int TwoDigits(std::string_view field) {
  // "07" gives 7, " 3" gives -1 and "00" gives 0.
  if (field.size() != 2 || field[0] < '0' || field[0] > '9' || field[1] < '0' || field[1] > '9') return -1;
  return (field[0] - '0') * 10 + (field[1] - '0');
}

// The date columns of every event line between the header and the closing lines: a month 01-12
// (in a month file, its own) or a wildcard form; a day that the month has (February 29 allowed)
// or a wildcard form; never both wildcards; a blank or '?' beside a digit is no form at all.
Problems DateProblems(std::string_view name, const std::vector<std::string>& lines) {
  Problems problems;
  int file_month = MonthOfFile(name);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A '!' line is excused only in first place; further down it is checked like an entry, as
    // comment lines with '*' are. Closing lines are skipped wherever they stand.
    if ((!line.empty() && line[0] == '!' && i == 0) || line == kClosingLine) continue;
    if (line.size() < 10) {
      problems.push_back(Where(name, i) + "shorter than the ten key columns");
      continue;
    }
    // Columns counted from 0: the kind in 0, the month in 1-2, the day in 3-4, the year in 5-8 and
    // a flag in 9. The length test above keeps these cuts inside the line.
    std::string_view month_field = std::string_view(line).substr(1, 2);
    std::string_view day_field = std::string_view(line).substr(3, 2);
    int month = TwoDigits(month_field);
    int day = TwoDigits(day_field);
    bool every_month = IsWildcard(month_field);
    bool every_day = IsWildcard(day_field);
    // The line is given up here because month - 1 is used as a table index below, and -1 or 13
    // would reach outside the twelve rows.
    if (!every_month && (month < 1 || month > 12)) {
      problems.push_back(Where(name, i) + "month \"" + std::string(month_field) + "\" is no month");
      continue;
    }
    if (!every_month && file_month != 0 && month != file_month) {
      problems.push_back(Where(name, i) + "a month file lists its own month only");
    }
    // Under a wildcard month the number is 0 or -1 and must not index the table; the longest
    // month's 31 days apply instead. So "R  32" is refused for every month, while "R0431" is
    // refused because April has 30.
    int days_in_month = every_month ? 31 : kMonthFiles[static_cast<std::size_t>(month - 1)].Days;
    if (!every_day && (day < 1 || day > days_in_month)) {
      problems.push_back(Where(name, i) + "day \"" + std::string(day_field) + "\" is no day of the month");
    }
    if (every_month && every_day) problems.push_back(Where(name, i) + "both wildcards: never listed");
  }
  return problems;
}

// In a month file, every day holds at least three events in history and one birthday, each with
// its year; a continuation line is part of the entry before it and counts for nothing.
Problems DayMinimumProblems(std::string_view name, const std::vector<std::string>& lines) {
  Problems problems;
  int month = MonthOfFile(name);
  if (month == 0) return problems;
  // Indexed by the day itself, 1 to 31; element 0 stays unused.
  std::array<int, 32> events{};
  std::array<int, 32> birthdays{};
  for (const std::string& line : lines) {
    // The length test comes first, as it guards column 9 and the year columns. Wildcard months
    // give 0 or -1 and the closing lines -1, so none of them equals the file's month and none is
    // counted.
    if (line.size() < 10 || line[9] == 'C' || TwoDigits(line.substr(1, 2)) != month) continue;
    int day = TwoDigits(line.substr(3, 2));
    // Four digits are required: "S0212     Event" has blanks in these columns and leaves its day
    // one event short.
    bool has_year = std::all_of(line.begin() + 5, line.begin() + 9, [](char c) { return c >= '0' && c <= '9'; });
    // Bad dates are reported by DateProblems but still arrive here, so this test is what keeps the
    // day within the arrays.
    if (day < 1 || day > 31 || !has_year) continue;
    if (line[0] == 'S') ++events[static_cast<std::size_t>(day)];
    if (line[0] == 'B') ++birthdays[static_cast<std::size_t>(day)];
  }
  // Goes through the calendar, not the lines, so a day with no line at all is found with a count
  // of 0. February runs to 29, and its leap day must meet the same minimums.
  for (int day = 1; day <= kMonthFiles[static_cast<std::size_t>(month - 1)].Days; ++day) {
    char date[8];
    std::snprintf(date, sizeof date, "%02d-%02d", month, day);
    auto at = static_cast<std::size_t>(day);
    if (events[at] < kLeastEventsPerDay) {
      problems.push_back(std::string(name) + ": " + date + " has " + std::to_string(events[at]) + " events in history");
    }
    if (birthdays[at] < kLeastBirthdaysPerDay) {
      problems.push_back(std::string(name) + ": " + date + " has " + std::to_string(birthdays[at]) + " birthdays");
    }
  }
  return problems;
}

// The personal file shows one of each kind of entry a user may want to copy.
Problems PersonalKindProblems(std::string_view name, const std::vector<std::string>& lines) {
  Problems problems;
  // The reverse of DayMinimumProblems: any name outside the month table is held to the rules of
  // the personal file.
  if (MonthOfFile(name) != 0) return problems;
  bool birthday = false, whole_month = false, every_month = false, weekday = false, comment = false;
  for (const std::string& line : lines) {
    if (line.size() < 10 || line == kClosingLine) continue;
    std::string_view month_field = std::string_view(line).substr(1, 2);
    std::string_view day_field = std::string_view(line).substr(3, 2);
    // Above 0 rules out both the wildcard "00" and the -1 of anything that is not two digits.
    bool dated = TwoDigits(month_field) > 0 && TwoDigits(day_field) > 0;
    bool weekday_flag = line[9] >= '1' && line[9] <= '7';
    if (line[0] == 'B' && dated) birthday = true;
    // Without the last condition "R01      2Monday in January" would pass as a whole-month
    // reminder too, and the lack of a real one would go unnoticed.
    if (line[0] == 'R' && TwoDigits(month_field) > 0 && IsWildcard(day_field) && !weekday_flag) whole_month = true;
    if (line[0] == 'R' && IsWildcard(month_field) && TwoDigits(day_field) > 0) every_month = true;
    if (line[0] == 'R' && weekday_flag) weekday = true;
    if (line[0] == '*') comment = true;
  }
  if (!birthday) problems.push_back(std::string(name) + ": no birthday");
  if (!whole_month) problems.push_back(std::string(name) + ": no reminder for a whole month");
  if (!every_month) problems.push_back(std::string(name) + ": no reminder for every month");
  if (!weekday) problems.push_back(std::string(name) + ": no weekday reminder");
  if (!comment) problems.push_back(std::string(name) + ": no comment line");
  return problems;
}

// Every check on one file.
Problems CheckEventFile(std::string_view name, const std::string& bytes) {
  Problems problems = LineEndProblems(name, bytes);
  std::vector<std::string> lines = LinesOf(bytes);
  // Every check runs whatever the others found, so one run lists all problems of a file. Only
  // LineEndProblems gets the raw bytes, because LinesOf has removed the line ends it judges.
  for (const Problems& more : {LengthProblems(name, lines), OrderProblems(name, lines), FrameProblems(name, lines),
                               DateProblems(name, lines), DayMinimumProblems(name, lines),
                               PersonalKindProblems(name, lines)}) {
    problems.insert(problems.end(), more.begin(), more.end());
  }
  return problems;
}

// No problems give an empty string, which the test of the good fixtures compares with; on failure
// the comparison then prints the whole list.
std::string Listed(const Problems& problems) {
  std::string text;
  for (const std::string& problem : problems) text += problem + "\n";
  return text;
}

// The bundled files themselves.

class BundledFile : public ::testing::TestWithParam<std::string> {};

TEST_P(BundledFile, IsInTheExactFormatWithEnoughOnEveryDay) {
  std::string bytes = ReadFileBytes(std::string(DATA_DIR) + "/" + GetParam());
  // Stops here, since the checks on an empty file would bury the cause under a message for every
  // day.
  ASSERT_FALSE(bytes.empty()) << GetParam() << " is missing or empty";
  Problems problems = CheckEventFile(GetParam(), bytes);
  EXPECT_TRUE(problems.empty()) << Listed(problems);
}

// The month names come from the table MonthOfFile searches, so each of these files gets the month
// checks; KALVO.OWN is outside it and gets the personal ones.
std::vector<std::string> BundledNames() {
  std::vector<std::string> names;
  for (const MonthFile& file : kMonthFiles) names.push_back(file.Name);
  names.push_back("KALVO.OWN");
  return names;
}

// Googletest accepts no dot in a test name, so KALVO.JAN becomes KALVO_JAN.
INSTANTIATE_TEST_SUITE_P(Data, BundledFile, ::testing::ValuesIn(BundledNames()), [](const auto& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '.', '_');
  return name;
});

// Small files that the checks must pass, then the same files broken one way each.

std::string Joined(std::vector<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

// A February that passes every check: three events and a birthday on each of its 29 days, and
// every wildcard form of a reminder.
std::string GoodFebruary() {
  // The lines are added in key order, '!' then 'B', 'R', 'S' and 'z', because OrderProblems sees
  // the result unsorted.
  std::vector<std::string> lines = {"!History for February"};
  char line[64];
  for (int day = 1; day <= 29; ++day) {
    std::snprintf(line, sizeof line, "B02%02d1900 Birthday on day %d", day, day);
    lines.push_back(line);
  }
  // Sorted by byte value as well: blank comes before the digits, and the digits before '?'. A new
  // reminder has to be put in its place, not at the end.
  for (const char* reminder : {"R02       whole month, blanks", "R02 ?     whole month, blank and ?",
                               "R0200     whole month, zeros", "R0215    2every Monday of the 15th",
                               "R02?      whole month, ? and blank", "R02??     whole month, two ?"}) {
    lines.push_back(reminder);
  }
  for (int day = 1; day <= 29; ++day) {
    // Exactly the minimum of three, so that losing one event is enough to fail a day. The years
    // rise to keep the keys in order.
    for (int year : {1801, 1802, 1803}) {
      std::snprintf(line, sizeof line, "S02%02d%04d Event %d on day %d", day, year, year, day);
      lines.push_back(line);
    }
  }
  // The 'C' in column 9 sorts after the blank of the event above it, so the line keeps the order
  // while adding nothing to the day's count.
  lines.push_back("S02291803Ca continuation line");
  lines.push_back(std::string(kClosingLine));
  lines.push_back(std::string(kClosingLine));
  return Joined(lines);
}

// A personal file that passes every check.
std::string GoodPersonal() {
  // Holds one comment line, one birthday and one weekday reminder, so removing or changing that
  // line makes PersonalKindProblems report it. The lines are in key order here too.
  return Joined({"!My dates", "*0101     a note", "B07041990 A friend born", "R  15     every month, blanks",
                 "R ?01     every month, blank and ?", "R0001     every month, zeros", "R01      2Monday in January",
                 "R0315     renew", "R12       all of December", "R? 02     every month, ? and blank",
                 "R??01     every month, two ?", "zzzzzzzzzz", "zzzzzzzzzz"});
}

// Changes the first occurrence only. Text that is not found throws, because an edited fixture
// would otherwise leave a case unbroken without saying why.
std::string Replaced(std::string bytes, const std::string& from, const std::string& to) {
  std::size_t at = bytes.find(from);
  if (at == std::string::npos) throw std::logic_error("fixture text not found: " + from);
  return bytes.replace(at, from.size(), to);
}

// File is only a name handed to the checks, nothing is read from disk; it decides whether the
// month rules or the personal rules apply. Name becomes part of the test name, so it must be
// unique and made of letters and digits.
struct BrokenCase {
  const char* Name;
  const char* File;
  // A plain function pointer, so the lambdas in the table cannot capture anything. It is called
  // inside the test, where a throw from Replaced fails that case alone.
  std::string (*Make)();
  const char* Expected;  // a problem that must be among those found
  // Googletest finds this overload by the argument's type and prints the case by its name.
  friend void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.Name; }
};

const BrokenCase kBrokenCases[] = {
    {"LfWithoutCr", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "\r\nB0201", "\nB0201"); },
     "KALVO.FEB line 1: LF without CR"},
    {"CrWithoutLf", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "Birthday on day 2\r", "Birthday\r on day 2\r"); },
     "KALVO.FEB line 3: CR without LF"},
    {"CtrlZ", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "Event 1802 on day 9", "Event\x1A"); },
     "Ctrl-Z ends the file here"},
    {"NoLastLineEnd", "KALVO.FEB", [] { return GoodFebruary().substr(0, GoodFebruary().size() - 2); },
     "KALVO.FEB: does not end with CR LF"},
    {"LineOf256", "KALVO.FEB",
     [] { return Replaced(GoodFebruary(), "Birthday on day 7", "Birthday on day 7" + std::string(256 - 27, '.')); },
     "KALVO.FEB line 8: over 255 characters"},
    {"SwappedLines", "KALVO.FEB",
     [] { return Replaced(GoodFebruary(), "B02031900 Birthday on day 3\r\nB02041900 Birthday on day 4",
                          "B02041900 Birthday on day 4\r\nB02031900 Birthday on day 3"); },
     "KALVO.FEB line 5: out of order"},
    {"HighByteSortsAfterLetters", "KALVO.FEB",
     [] { return Replaced(GoodFebruary(), "S02291803Ca continuation", "S02291803\xE9" "accented flag\r\nS02291803Cmore"); },
     "out of order"},
    {"NoHeader", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "!History for February\r\n", ""); },
     "KALVO.FEB: no header line"},
    {"HeaderNamesAnotherMonth", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "for February", "for March"); },
     "KALVO.FEB: the header line does not name the month"},
    {"OneClosingLine", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "zzzzzzzzzz\r\nzzzzzzzzzz", "zzzzzzzzzz"); },
     "KALVO.FEB: the two closing lines of ten 'z' are missing"},
    {"Month13", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "R02       whole", "R13       whole"); },
     "month \"13\" is no month"},
    {"AnotherMonth", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "R02       whole", "R03       whole"); },
     "a month file lists its own month only"},
    {"February30", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "R0215    2", "R0230    2"); },
     "day \"30\" is no day of the month"},
    {"April31", "KALVO.OWN", [] { return Replaced(GoodPersonal(), "R0315     renew", "R0431     renew"); },
     "day \"31\" is no day of the month"},
    {"Day32EveryMonth", "KALVO.OWN", [] { return Replaced(GoodPersonal(), "R  15", "R  32"); },
     "day \"32\" is no day of the month"},
    {"BothWildcards", "KALVO.OWN", [] { return Replaced(GoodPersonal(), "R??01", "R????"); },
     "both wildcards: never listed"},
    {"BlankBesideDigit", "KALVO.OWN", [] { return Replaced(GoodPersonal(), "R0315", "R 315"); },
     "month \" 3\" is no month"},
    {"QuestionBesideDigit", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "R0215    2", "R021?    2"); },
     "day \"1?\" is no day of the month"},
    {"ShortLine", "KALVO.OWN", [] { return Replaced(GoodPersonal(), "R0315     renew", "R0315"); },
     "shorter than the ten key columns"},
    {"TwoEventsOnADay", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "S02101802 Event 1802 on day 10\r\n", ""); },
     "KALVO.FEB: 02-10 has 2 events in history"},
    {"ContinuationIsNoEvent", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "S02111802 Event", "S02111801CEvent"); },
     "KALVO.FEB: 02-11 has 2 events in history"},
    {"EventWithoutYear", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "S02121801 Event", "S0212     Event"); },
     "KALVO.FEB: 02-12 has 2 events in history"},
    {"NoBirthdayOnTheLeapDay", "KALVO.FEB", [] { return Replaced(GoodFebruary(), "B02291900 Birthday on day 29\r\n", ""); },
     "KALVO.FEB: 02-29 has 0 birthdays"},
    {"NoWeekdayReminder", "KALVO.OWN", [] { return Replaced(GoodPersonal(), "R01      2Monday", "R01       Monday"); },
     "KALVO.OWN: no weekday reminder"},
    {"NoCommentLine", "KALVO.OWN", [] { return Replaced(GoodPersonal(), "*0101     a note\r\n", ""); },
     "KALVO.OWN: no comment line"},
};

// The broken cases rest on this: a problem already present in a good fixture could be taken for
// the one an edit was meant to cause.
TEST(EventFileChecks, PassTheGoodFixtures) {
  EXPECT_EQ("", Listed(CheckEventFile("KALVO.FEB", GoodFebruary())));
  EXPECT_EQ("", Listed(CheckEventFile("KALVO.OWN", GoodPersonal())));
}

class BrokenFile : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFile, IsFoundOut) {
  Problems problems = CheckEventFile(GetParam().File, GetParam().Make());
  std::string_view expected = GetParam().Expected;
  // A part of a message is enough, so a case may leave out the file and line, as "Ctrl-Z ends the
  // file here" does; other problems found beside it do no harm.
  bool found = std::any_of(problems.begin(), problems.end(),
                           [expected](const std::string& problem) { return problem.find(expected) != std::string::npos; });
  EXPECT_TRUE(found) << "wanted: " << GetParam().Expected << "\nfound:\n" << Listed(problems);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BrokenFile, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::testing
