#pragma once
// Entries of the calendar file format of the BSD `calendar` program ("MM/DD" or "Mon DD", a TAB,
// the text; a line that starts with a TAB goes on with the entry before it).
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// One entry read from a calendar file.
struct CalendarEntry {
  int Line = 0;                    // where it starts, from 1
  int Month = 0, Day = 0;
  std::string Year = "    ";       // from a trailing ", 1959", or blanks
  std::vector<std::string> Texts;  // the text of its first line, then of each line that goes on with it
};

// A line that could not be read, and why.
struct UnreadLine {
  int Line = 0;
  std::string Reason;
};

// What came of reading one calendar file.
struct CalendarRead {
  std::vector<CalendarEntry> Entries;
  std::vector<UnreadLine> Unread;
  int CommentLines = 0;    // inside C comments
  int DirectiveLines = 0;  // #include, #ifndef, #define and the like
  int SettingLines = 0;    // LANG=utf-8 and other NAME=value lines
  int BlankLines = 0;
};

// Reads the entries of a calendar file's bytes.
CalendarRead ReadCalendarText(std::string_view bytes);
// Whether an entry says that someone was born (the word "born", in any case).
bool SaysBorn(const CalendarEntry& entry);

}  // namespace kalvo::db
