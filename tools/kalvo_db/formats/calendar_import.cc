#include "formats/calendar_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "entries/entry.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

constexpr std::array<std::string_view, 12> kMonthWords = {"january", "february", "march",     "april",
                                                          "may",     "june",     "july",      "august",
                                                          "september", "october", "november", "december"};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string_view TrimRight(std::string_view text) {
  while (!text.empty() && (IsBlank(text.back()) || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  return text;
}

// Takes one to two digits off the front of text; -1 when there are none.
int TakeNumber(std::string_view& text) {
  int value = 0, digits = 0;
  while (digits < 2 && !text.empty() && IsDigit(text.front())) {
    value = value * 10 + (text.front() - '0');
    text.remove_prefix(1);
    ++digits;
  }
  return digits == 0 ? -1 : value;
}

// The month a word names ("Jan", "January", any case), or 0.
int MonthOfWord(std::string_view word) {
  if (word.size() < 3) return 0;
  for (std::size_t m = 0; m < kMonthWords.size(); ++m) {
    std::string_view name = kMonthWords[m];
    if (word.size() > name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < word.size() && same; ++i) same = Lower(word[i]) == name[i];
    if (same) return static_cast<int>(m) + 1;
  }
  return 0;
}

// Takes a month's name off the front of text; 0 when it names none.
int TakeMonthWord(std::string_view& text) {
  std::size_t end = 0;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
  int month = MonthOfWord(text.substr(0, end));
  if (month != 0) text.remove_prefix(end);
  return month;
}

// Reads "MM/DD", "M/D", "Mon DD", "Mon/DD", "Month DD" or "DD Mon" and the blanks after it; the
// reason when the line starts with no such date.
std::string ReadDate(std::string_view& text, int& month, int& day) {
  std::string_view rest = text;
  if (!rest.empty() && IsDigit(rest.front())) {
    int number = TakeNumber(rest);
    if (!rest.empty() && rest.front() == '/') {
      month = number;
      rest.remove_prefix(1);
      day = TakeNumber(rest);
    } else if (!rest.empty() && rest.front() == ' ') {
      rest.remove_prefix(1);
      day = number;
      month = TakeMonthWord(rest);
      if (month == 0) return "no month after the day";
    } else {
      return "no \"/\" after the month";
    }
  } else {
    month = TakeMonthWord(rest);
    if (month == 0) return "no date at the start";
    if (rest.empty() || (rest.front() != ' ' && rest.front() != '/')) return "no day after the month";
    rest.remove_prefix(1);
    day = TakeNumber(rest);
  }
  if (day < 0 || (!rest.empty() && !IsBlank(rest.front()))) {
    return "a day this importer does not read: only day numbers, no '*', weekdays or movable feasts";
  }
  if (std::string problem = NoSuchDate(month, day); !problem.empty()) return problem;
  text = TrimLeft(rest);
  return "";
}

// Drops C comments from a line, carrying an open comment to the next line; true when it had one.
bool StripComments(std::string& line, bool& in_comment) {
  bool had = in_comment;
  std::string kept;
  std::size_t i = 0;
  while (i < line.size()) {
    if (in_comment) {
      std::size_t close = line.find("*/", i);
      if (close == std::string::npos) {
        i = line.size();
      } else {
        in_comment = false;
        i = close + 2;
      }
      continue;
    }
    std::size_t open = line.find("/*", i);
    if (open == std::string::npos) {
      kept.append(line, i, std::string::npos);
      break;
    }
    kept.append(line, i, open - i);
    in_comment = true;
    had = true;
    i = open + 2;
  }
  line = kept;
  return had;
}

bool IsSetting(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (std::isalnum(static_cast<unsigned char>(line[i])) || line[i] == '_')) ++i;
  return i > 0 && i < line.size() && line[i] == '=';
}

// Tabs inside a text become blanks: the program prints a line's bytes as they stand.
std::string CleanText(std::string_view text) {
  std::string clean(TrimRight(TrimLeft(text)));
  for (char& c : clean) {
    if (c == '\t') c = ' ';
  }
  return clean;
}

bool IsYear(std::string_view text) {
  return text.size() == 4 && IsDigit(text[0]) && IsDigit(text[1]) && IsDigit(text[2]) && IsDigit(text[3]) &&
         text[0] != '0';
}

// Takes a trailing ", 1959" (or a last line that is only the year) into the year columns.
void TakeYear(CalendarEntry& entry) {
  std::string& last = entry.Texts.back();
  std::string_view text = last;
  if (!text.empty() && text.back() == '.') text.remove_suffix(1);
  if (entry.Texts.size() > 1 && IsYear(text)) {
    entry.Year = std::string(text);
    entry.Texts.pop_back();
    std::string& before = entry.Texts.back();
    while (!before.empty() && (before.back() == ',' || before.back() == ' ')) before.pop_back();
    return;
  }
  if (text.size() >= 6 && IsYear(text.substr(text.size() - 4)) && text.substr(text.size() - 6, 2) == ", ") {
    entry.Year = std::string(text.substr(text.size() - 4));
    last.resize(text.size() - 6);
  }
}

}  // namespace

CalendarRead ReadCalendarText(std::string_view bytes) {
  CalendarRead read;
  bool in_comment = false;
  bool last_unread = false;  // a line that goes on with an unread line is not read either
  int number = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    start = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (StripComments(line, in_comment) && TrimRight(line).empty()) {
      ++read.CommentLines;
      continue;
    }
    if (TrimRight(line).empty()) {
      ++read.BlankLines;
      continue;
    }
    if (line[0] == '#') {
      ++read.DirectiveLines;
      continue;
    }
    if (IsSetting(line)) {
      ++read.SettingLines;
      continue;
    }
    // A Ctrl-Z or a CR in a text would end the event file's line, or the file, there; the other
    // controls would reach the terminal. TABs part the date from the text.
    std::size_t control = FirstControl(line);
    while (control != std::string::npos && line[control] == '\t') control = FirstControl(line, control + 1);
    if (control != std::string::npos) {
      std::string_view character = std::string_view(line).substr(control, ControlLength(line.substr(control)));
      read.Unread.push_back({number, "holds the control character " + ControlName(character)});
      last_unread = true;
      continue;
    }
    if (line[0] == '\t') {
      if (last_unread || read.Entries.empty()) {
        read.Unread.push_back({number, last_unread ? "goes on with a line that could not be read"
                                                   : "goes on with no entry before it"});
        last_unread = true;
        continue;
      }
      read.Entries.back().Texts.push_back(CleanText(line));
      continue;
    }
    CalendarEntry entry;
    entry.Line = number;
    std::string_view text = line;
    if (std::string reason = ReadDate(text, entry.Month, entry.Day); !reason.empty()) {
      read.Unread.push_back({number, reason});
      last_unread = true;
      continue;
    }
    last_unread = false;
    entry.Texts.push_back(CleanText(text));
    read.Entries.push_back(std::move(entry));
  }
  // The year is known only once the entry's last line is: then the date is checked with it.
  std::vector<CalendarEntry> dated;
  for (CalendarEntry& entry : read.Entries) {
    TakeYear(entry);
    std::optional<int> year;
    if (entry.Year != "    ") year = std::stoi(entry.Year);
    if (std::string problem = NoSuchDate(entry.Month, entry.Day, year); !problem.empty()) {
      read.Unread.push_back({entry.Line, problem});
    } else {
      dated.push_back(std::move(entry));
    }
  }
  read.Entries = std::move(dated);
  std::stable_sort(read.Unread.begin(), read.Unread.end(),
                   [](const UnreadLine& a, const UnreadLine& b) { return a.Line < b.Line; });
  return read;
}

bool SaysBorn(const CalendarEntry& entry) {
  for (const std::string& text : entry.Texts) {
    for (std::size_t at = 0; (at = text.find_first_of("bB", at)) != std::string::npos; ++at) {
      if (text.size() < at + 4) break;
      bool starts = at == 0 || !std::isalpha(static_cast<unsigned char>(text[at - 1]));
      bool word = Lower(text[at + 1]) == 'o' && Lower(text[at + 2]) == 'r' && Lower(text[at + 3]) == 'n';
      bool ends = text.size() == at + 4 || !std::isalpha(static_cast<unsigned char>(text[at + 4]));
      if (starts && word && ends) return true;
    }
  }
  return false;
}

}  // namespace kalvo::db
