/*
 * Reads, judges and builds the fixed columns of an event line: a type character, month, day, year
 * and flag ahead of the text. FormOf sorts a two-character pair into number, wildcard or bad, and
 * both ReadDateColumns and SameEntryKey rest on it. Problems come back as sentences, with an empty
 * string for none, and dates given as numbers share their wording with dates read from columns.
 * FormatEntry goes the other way, from an entry's parts to its lines. No state is kept between
 * calls.
 */
#include "entries/entry.h"

#include <array>

#include "calendar/run_date.h"
#include "events/event_files.h"
#include "events/event_format.h"
#include "text/code_page.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

// The header spells the width as a literal, so the build stops here if the line or key width
// changes without it.
static_assert(kTextWidth == kLineWidth - events::kKeyWidth);

bool IsWild(char c) { return c == ' ' || c == '?'; }

// The index is not checked, so callers must have a month in range first.
std::string MonthName(int month) { return std::string(calendar::MonthNames[static_cast<std::size_t>(month)]); }

// The reasons of a month or a day that no calendar has, as the columns or the numbers spell it.
std::string NoMonth(std::string_view month) { return "there is no month " + std::string(month); }
// Month 0 means that no valid month is known, and the reason then leaves the month out.
std::string NoDay(std::string_view day, int month) {
  return "there is no day " + std::string(day) + (month == 0 ? "" : " in " + MonthName(month));
}

// Why a month or day pair that is no number and no wildcard matches nothing.
std::string BadPairReason(std::string_view what, std::string_view pair) {
  std::string reason = std::string(what) + " \"" + Printable(pair) + "\"";
  // " 7" and "7?" both land here, and the reason suggests "07" for either.
  if ((IsWild(pair[0]) && IsDigit(pair[1])) || (IsDigit(pair[0]) && IsWild(pair[1]))) {
    char digit = IsDigit(pair[0]) ? pair[0] : pair[1];
    return reason + " is no wildcard: a blank or '?' beside a digit matches nothing (a single digit is written \"0" +
           digit + "\")";
  }
  return reason + " is neither two digits nor a wildcard";
}

// Only meaningful for a pair that FormOf calls a Number, as other characters would give nonsense
// values.
int PairValue(std::string_view pair) { return (pair[0] - '0') * 10 + (pair[1] - '0'); }

}  // namespace

std::string TwoDigits(int value) { return (value >= 0 && value < 10 ? "0" : "") + std::to_string(value); }

int DaysIn(int month) {
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month >= 1 && month <= 12 ? kDays[static_cast<std::size_t>(month - 1)] : 0;
}

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonthOf(int year, int month) { return month == 2 && !IsLeap(year) ? 28 : DaysIn(month); }

PairForm FormOf(char first, char second) {
  if (IsWild(first) && IsWild(second)) return PairForm::Wildcard;
  // Must come before the digit test, which would otherwise take "00" for the number 0.
  if (first == '0' && second == '0') return PairForm::Wildcard;
  if (IsDigit(first) && IsDigit(second)) return PairForm::Number;
  return PairForm::Bad;
}

// Needs at least four characters, since both pairs are indexed without a length test.
DateColumns ReadDateColumns(std::string_view columns) {
  DateColumns date;
  std::string_view month = columns.substr(0, 2), day = columns.substr(2, 2);
  PairForm month_form = FormOf(month[0], month[1]), day_form = FormOf(day[0], day[1]);
  std::vector<std::string> reasons;
  if (month_form == PairForm::Bad) reasons.push_back(BadPairReason("month", month));
  if (day_form == PairForm::Bad) reasons.push_back(BadPairReason("day", day));
  // 0 covers both a wildcard and a bad pair here; the form tells them apart.
  int month_number = month_form == PairForm::Number ? PairValue(month) : 0;
  bool known_month = month_number >= 1 && month_number <= 12;
  if (month_form == PairForm::Number && !known_month) reasons.push_back(NoMonth(month));
  // Against the days of its month when it has one, else of the longest.
  if (day_form == PairForm::Number && PairValue(day) > (known_month ? DaysIn(month_number) : 31)) {
    // "0230" gives "there is no day 30 in February", as 30 exceeds 29; "1332" gets a reason for
    // the month and another for the day, measured against 31.
    reasons.push_back(NoDay(day, known_month ? month_number : 0));
  }
  for (const std::string& reason : reasons) date.Problem += (date.Problem.empty() ? "" : "; ") + reason;
  // A number is stored even when it is out of range: "1300" leaves Month at 13 with Problem set,
  // so look at Problem before using Month as an index.
  if (month_form == PairForm::Number) date.Month = month_number;
  if (day_form == PairForm::Number) date.Day = PairValue(day);
  return date;
}

std::string NoSuchDate(int month, int day, std::optional<int> year) {
  if (month < 1 || month > 12) return NoMonth(TwoDigits(month));
  // The month has passed by now, so naming it is in range. February allows 29 here; the leap year
  // test further down needs a year.
  if (day < 1 || day > DaysIn(month)) return NoDay(TwoDigits(day), month);
  if (!year) return "";
  if (*year < kFirstYear || *year > kLastYear) {
    return "there is no year " + std::to_string(*year) + " in the year columns (0001 to 9999)";
  }
  if (month == 2 && day == 29 && !IsLeap(*year)) {
    std::string written = std::to_string(*year);
    // The range check above leaves one to four digits, so the subtraction cannot wrap: 900 is
    // written "0900".
    return "there is no 29 February in " + std::string(4 - written.size(), '0') + written;
  }
  return "";
}

std::string DateColumnsOf(int month, int day) { return TwoDigits(month) + TwoDigits(day); }

bool IsWrittenYear(std::string_view year) {
  return year.size() == 4 && IsDigit(year[0]) && IsDigit(year[1]) && (IsDigit(year[2]) || year[2] == '?') &&
         (IsDigit(year[3]) || year[3] == '?') && !(year[2] == '?' && year[3] != '?');
}

std::string YearColumnsOf(std::string_view written) {
  std::string year(written);
  for (char& c : year) {
    if (c == '?') c = ' ';
  }
  return year;
}

std::string ListedSummary(std::string_view year, std::string_view text) {
  std::string summary;
  if (year.size() == 4 && year[0] != ' ') {
    summary = "In " + std::string(year);
    if (summary[5] == ' ') summary[5] = '?';
    if (summary[6] == ' ') summary[6] = '?';
    summary += ' ';
  } else if (year.size() == 4 && year != "    ") {
    // A year with leading blanks is listed without "In ": "  44" becomes "44 ". The branch
    // condition rules out four blanks, so a non-blank is always found.
    std::size_t first = year.find_first_not_of(' ');
    summary = std::string(year.substr(first)) + ' ';
  }
  return summary + std::string(text);
}

bool TakeListedYear(std::string& text, std::string& year) {
  // Nine characters are "In ", four for the year, a blank and at least one of text; "In 1770 "
  // alone is refused. On false both arguments stay untouched.
  if (text.size() < 9 || text.compare(0, 3, "In ") != 0 || text[7] != ' ' || !IsWrittenYear(text.substr(3, 4))) {
    return false;
  }
  // Has to run before the next statement, which cuts the year off text.
  year = YearColumnsOf(text.substr(3, 4));
  text = text.substr(8);
  return true;
}

std::string_view BaseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int MonthOfFileName(std::string_view path) {
  std::string_view name = BaseName(path);
  for (int month = 1; month <= 12; ++month) {
    // An exact match, so a name in another letter case counts as no month file.
    if (name == MonthFileName(month)) return month;
  }
  return 0;
}

std::string MonthFileName(int month) {
  std::array<char, 9> name = events::MonthFileNameFor(month);
  // The nine characters of a name fill the array with no room for a terminating null, so the
  // length is passed along.
  return std::string(name.data(), name.size());
}

bool ListedFrom(int file_month, int line_month) { return file_month == 0 || line_month == 0 || line_month == file_month; }

std::string WrongMonthFile(std::string_view path, int line_month) {
  int file_month = MonthOfFileName(path);
  // Past this point both months are nonzero and differ. line_month must not exceed 12, because
  // MonthName is called with it unchecked.
  if (ListedFrom(file_month, line_month)) return "";
  return "a line of " + MonthName(line_month) + " in " + std::string(BaseName(path)) +
         ": the program reads this file only for days of " + MonthName(file_month) +
         ", so the line is never listed (it belongs in " + MonthFileName(line_month) + " or " +
         std::string(events::kOwnFileName) + ")";
}

std::string SameEntryKey(std::string_view line, int file_month) {
  // Skips the type, so the key holds month at 0, day at 2, year at 4 and flag at 8. A short line
  // is padded with blanks to nine, which keeps these indexes valid.
  std::string key = line.empty() ? "" : std::string(line.substr(1, 9));
  key.resize(9, ' ');
  if (FormOf(key[0], key[1]) == PairForm::Wildcard) {
    key.replace(0, 2, file_month >= 1 && file_month <= 12 ? TwoDigits(file_month) : "??");
  }
  if (FormOf(key[2], key[3]) == PairForm::Wildcard) key.replace(2, 2, "??");
  std::string_view text = line.size() > 10 ? line.substr(10) : std::string_view();
  std::string listed;
  // Such a character is really the first of the text, so it moves there and the key column turns
  // blank. It is joined before the UTF-8 test because it may be the first byte of a longer
  // character.
  if (char& flag = key[8]; flag != ' ' && flag != 'C' && (flag < '1' || flag > '7')) {
    listed.push_back(flag);
    flag = ' ';
  }
  listed.append(text);
  return key + OneLine(IsValidUtf8(listed) ? listed : Cp437ToUtf8(listed));
}

std::vector<std::string> FormatEntry(const NewEntry& entry) {
  std::string columns = std::string(1, entry.Type) + entry.Date + entry.Year;
  std::vector<std::string> lines;
  for (const std::string& text : entry.Texts) {
    for (std::string_view piece : TextPieces(text, kTextWidth)) {
      // Only the very first piece takes the entry's flag; every later one, whether cut from the
      // same text or starting the next, gets 'C'. Date and Year must be four characters each, or
      // the flag misses column 10.
      lines.push_back((columns + (lines.empty() ? entry.Flag : 'C')).append(piece));
    }
  }
  return lines;
}

std::string EntryProblem(const NewEntry& entry) {
  // Formats the entry just to count its lines, so a second text, however short, is also refused
  // for a weekday entry.
  if (entry.Flag == ' ' || FormatEntry(entry).size() <= 1) return "";
  return "a weekday line must fit on one line, with " + std::to_string(kTextWidth) + " bytes of text at most";
}

}  // namespace kalvo::db
