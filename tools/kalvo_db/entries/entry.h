#pragma once
// An entry's rules, in one place for every command that reads or makes one: the date columns and
// what they match, the year columns, the month file a date belongs in, the days of a month, and
// an entry's lines made and cut.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// An ASCII digit, as the date and year columns hold them.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// A month or a day as two columns: 7 gives "07".
std::string TwoDigits(int value);

// Days of a month 1..12, February with its 29th; 0 for no month.
int DaysIn(int month);
// Whether a year of the Gregorian calendar has a 29 February.
bool IsLeap(int year);
// Days of a month 1..12 in a given year.
int DaysInMonthOf(int year, int month);

// Columns 2-3 or 4-5 of a line.
enum class PairForm { Number, Wildcard, Bad };
// Two blanks, two '?', a mix of both, or "00" are a wildcard; two digits a number; the rest bad.
PairForm FormOf(char first, char second);

// The date columns of a line (columns 2-5, "MMDD") as the program reads them.
struct DateColumns {
  int Month = 0, Day = 0;  // 0: a wildcard, every month or every day
  std::string Problem;     // why they match no date, whatever the day; empty when they can
  // Whether they match some day of the year: no problem, and not both wildcards.
  bool MatchesADay() const { return Problem.empty() && (Month != 0 || Day != 0); }
};
// Reads four date columns; every reason they match no date is in Problem, joined by "; ".
DateColumns ReadDateColumns(std::string_view columns);
// Why date columns of two wildcards match no date.
inline constexpr std::string_view kBothWildcards = "both the month and the day are wildcards: the line matches no date";
// The years that the year columns hold, as a date from outside may give them: four digits, 0000
// not among them (address books write it for no year).
inline constexpr int kFirstYear = 1, kLastYear = 9999;
// The one check of every date that comes from outside (an address book, a calendar app's file, a
// BSD calendar file), which import leaves out with its line when it fails: why a month and a day
// as numbers, and the year when there is one, are no day of the calendar, in the words the date
// columns' reasons use; "" when they are one. The month is 1..12 and the day one of that month,
// never 00, which is a wildcard only in the date columns; a year is kFirstYear..kLastYear, and a
// 29 February is one only in a leap year. Without a year a 29 February is a day, as the entry
// rules have it: the program lists it in leap years.
std::string NoSuchDate(int month, int day, std::optional<int> year = std::nullopt);
// The date columns of a month 1..12 and a day 1..31.
std::string DateColumnsOf(int month, int day);

// Whether a year is written as the year columns take it: four digits, or the last one or two of
// them unknown, as '?' ("1874", "187?", "18??").
bool IsWrittenYear(std::string_view year);
// The year columns of a written year: blanks for the unknown digits, as the file holds them.
std::string YearColumnsOf(std::string_view written);
// The text of an entry as the listing prints it after its date: "In 1770 " and the text for a
// year ("In 18?? " for one whose last digits are not known), the text alone without.
std::string ListedSummary(std::string_view year, std::string_view text);
// Takes the year off a text that begins as the listing prints a dated entry, "In 1770 ...": the
// year columns, and the text without it; false when it does not begin so.
bool TakeListedYear(std::string& text, std::string& year);

// The name without its directory.
std::string_view BaseName(std::string_view path);
// The month of a file named KALVO.JAN .. KALVO.DEC (the name without its directory), or 0.
int MonthOfFileName(std::string_view path);
// The month file of a month 1..12: KALVO.JAN .. KALVO.DEC.
std::string MonthFileName(int month);
// Whether the program lists a line of line_month (0: every month) from a file of file_month (0:
// no month file, which it reads on every day).
bool ListedFrom(int file_month, int line_month);
// Why a line of line_month in the file at path is never listed, or "".
std::string WrongMonthFile(std::string_view path, int line_month);

// What makes the first line of an entry the same entry as another's, whatever their types, for
// import's test of whether an entry is there already: the date columns as the listing reads them
// (every spelling of a wildcard alike, so "R01??    2" is "R01      2"; in a month file, of
// file_month 1..12, a month wildcard is that month), the year columns, and the text as the listing
// prints it (a flag that is no weekday and no 'C' in front of it) and as import reads a text: as
// UTF-8, code page 437 where it is not, each control character and run of blanks one blank, the
// ends trimmed. So an entry exported and imported again is the entry it was.
std::string SameEntryKey(std::string_view line, int file_month = 0);

// The bytes of text after the ten key columns that one line holds.
inline constexpr std::size_t kTextWidth = 245;
// One entry to write: the type, "MMDD" as the file holds it, the year columns and the text.
struct NewEntry {
  char Type = 'S';
  std::string Date;                  // four characters
  std::string Year = "    ";         // four characters
  std::vector<std::string> Texts;    // the text, then the texts of its continuation lines
  char Flag = ' ';                   // column 10 of the first line: blank, or a weekday '1'..'7'
};
// The lines of an entry; a text too wide for one line goes on in continuation lines, cut at a
// blank where there is one and never inside a UTF-8 character.
std::vector<std::string> FormatEntry(const NewEntry& entry);
// Why an entry cannot be written, or "": a continuation line has no weekday of its own and would
// be listed on every day of the entry, so a weekday line must fit on one.
std::string EntryProblem(const NewEntry& entry);

}  // namespace kalvo::db
