#include "formats/ical_export.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <libical/ical.h>
#include <map>
#include <memory>

#include "text/code_page.h"
#include "entries/entry.h"
#include "entries/event_lines.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

// The year the events start in when the entry gives none (or one before kOwnYearFrom): a leap
// year, so that an entry of 29 February has a start as well.
constexpr int kStartYear = 2000;
// A dated entry of this year or later starts in its own year: an entry of 2027 is not in the
// calendar of 2026. Calendar apps take earlier years poorly, and the listing shows an entry every
// year whatever its year.
constexpr int kOwnYearFrom = 1900;
constexpr const char* kWeekdayCodes[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// 0 Sunday .. 6 Saturday.
int DayOfWeek(int year, int month, int day) {
  std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                   std::chrono::day{static_cast<unsigned>(day)}};
  return static_cast<int>(std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding());
}

// One entry: its first line and the continuation lines after it, and the file it came from.
struct SourceEntry {
  std::vector<std::string> Lines;
  int FileMonth = 0;
};

// The day an entry is listed on, as a rule: month and day (0 for every), and a weekday flag; and
// the year its events start in.
struct ListedDays {
  int Month = 0, Day = 0;
  int Weekday = -1;  // 0 Sunday .. 6 Saturday, or -1
  int FirstYear = kStartYear;
};

// When the listing shows an entry, or false when it never does; an entry of ten columns or more
// that is no '*' line.
bool DaysOf(const SourceEntry& entry, ListedDays& days) {
  const std::string& line = entry.Lines.front();
  DateColumns date = ReadDateColumns(std::string_view(line).substr(1, 4));
  if (!date.MatchesADay() || !ListedFrom(entry.FileMonth, date.Month)) return false;
  days.Month = date.Month;
  days.Day = date.Day;
  // A month file is read only for its own month: every month there is its month.
  if (entry.FileMonth != 0) days.Month = entry.FileMonth;
  if (days.Month != 0 && days.Day > DaysIn(days.Month)) return false;
  if (line[9] >= '1' && line[9] <= '7') days.Weekday = line[9] - '1';
  std::string_view year = std::string_view(line).substr(5, 4);
  if (days.Month != 0 && days.Day != 0 && std::all_of(year.begin(), year.end(), IsDigit)) {
    int own = std::stoi(std::string(year));
    if (own >= kOwnYearFrom) days.FirstYear = own;
  }
  return true;
}

// The first day from the first year on that the rule lists: the event's start.
icaltimetype FirstDay(const ListedDays& days) {
  for (int year = days.FirstYear; year < days.FirstYear + 400; ++year) {
    for (int month = 1; month <= 12; ++month) {
      if (days.Month != 0 && month != days.Month) continue;
      for (int day = 1; day <= DaysInMonthOf(year, month); ++day) {
        if (days.Day != 0 && day != days.Day) continue;
        if (days.Weekday >= 0 && DayOfWeek(year, month, day) != days.Weekday) continue;
        icaltimetype start = icaltime_null_date();
        start.year = year;
        start.month = month;
        start.day = day;
        return start;
      }
    }
  }
  return icaltime_null_date();
}

std::string RuleOf(const ListedDays& days) {
  std::string weekday = days.Weekday >= 0 ? std::string(";BYDAY=") + kWeekdayCodes[days.Weekday] : "";
  if (days.Month != 0 && days.Day != 0) {
    return weekday.empty() ? "FREQ=YEARLY"
                           : "FREQ=YEARLY;BYMONTH=" + std::to_string(days.Month) +
                                 ";BYMONTHDAY=" + std::to_string(days.Day) + weekday;
  }
  if (days.Month == 0) return "FREQ=MONTHLY;BYMONTHDAY=" + std::to_string(days.Day) + weekday;
  return (weekday.empty() ? "FREQ=DAILY" : "FREQ=WEEKLY") + std::string(";BYMONTH=") + std::to_string(days.Month) +
         weekday;
}

const char* CategoryOf(char type) {
  switch (type) {
    case 'B': return "Important Birthdays";
    case 'R': return "Things to Remember";
    case 'S': return "Events in History";
    default: return nullptr;
  }
}

// FNV-1a, 64 bits: the same entry gives the same number in every export.
std::uint64_t Fingerprint(const std::vector<std::string>& lines) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const std::string& line : lines) {
    for (char c : line) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    hash = (hash ^ '\n') * 0x100000001b3ULL;
  }
  return hash;
}

// A text of an event file as iCalendar holds it: UTF-8 (code page 437 where it is not, counted),
// with each control character but the TAB, which RFC 5545 lets a text hold, a blank (counted).
std::string Utf8Text(std::string_view text, ExportedCalendar& result) {
  constexpr bool kKeepTabs = true;
  if (IsValidUtf8(text)) return ControlsAsBlanks(text, kKeepTabs, result.BlankedControls);
  ++result.ConvertedLines;
  return ControlsAsBlanks(Cp437ToUtf8(text), kKeepTabs, result.BlankedControls);
}

std::vector<SourceEntry> EntriesOf(const ExportSource& file) {
  std::vector<SourceEntry> entries;
  RawFile raw = SplitRawLines(file.Bytes);
  int month = MonthOfFileName(file.Path);
  for (std::string_view line : PartsOf(raw).Events) {
    if (!entries.empty() && Continues(line, entries.back().Lines.front())) {
      entries.back().Lines.emplace_back(line);
    } else {
      entries.push_back({{std::string(line)}, month});
    }
  }
  return entries;
}

}  // namespace

ExportedCalendar ExportICalendar(const std::vector<ExportSource>& files, std::time_t stamp) {
  ExportedCalendar result;
  Component calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT), &icalcomponent_free);
  icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//KALVO/PC II//kalvo-db 1.0//EN"));
  icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
  icaltimetype now = icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone());
  std::map<std::uint64_t, int> uses;  // equal entries get UIDs of their own: the second one "-2"
  for (const ExportSource& file : files) {
    for (const SourceEntry& entry : EntriesOf(file)) {
      const std::string& first = entry.Lines.front();
      if (first.size() < 10 || first[0] == '*') continue;
      ListedDays days;
      if (!DaysOf(entry, days)) {
        ++result.LeftOut;
        continue;
      }
      char flag = first[9];
      std::string listed(first.substr(10));
      if (flag != ' ' && flag != 'C' && days.Weekday < 0) listed.insert(listed.begin(), flag);  // printed before it
      // The year columns too: a line of bad years is listed all the same.
      std::string summary = Utf8Text(ListedSummary(std::string_view(first).substr(5, 4), listed), result);
      std::string description = summary;
      for (std::size_t i = 1; i < entry.Lines.size(); ++i) {
        std::string more = Utf8Text(std::string_view(entry.Lines[i]).substr(10), result);
        summary += " " + more;
        description += "\n" + more;
      }
      std::uint64_t print = Fingerprint(entry.Lines);
      int use = ++uses[print];
      char uid[64];
      std::snprintf(uid, sizeof uid, "%016llx%s@kalvo-db", static_cast<unsigned long long>(print),
                    use == 1 ? "" : ("-" + std::to_string(use)).c_str());
      icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
      icalcomponent_add_property(event, icalproperty_new_uid(uid));
      icalcomponent_add_property(event, icalproperty_new_dtstamp(now));
      icaltimetype start = FirstDay(days);
      icalcomponent_add_property(event, icalproperty_new_dtstart(start));
      icaltimetype end = start;
      icaltime_adjust(&end, 1, 0, 0, 0);
      icalcomponent_add_property(event, icalproperty_new_dtend(end));
      icalcomponent_add_property(event, icalproperty_new_rrule(icalrecurrencetype_from_string(RuleOf(days).c_str())));
      icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
      if (entry.Lines.size() > 1) icalcomponent_add_property(event, icalproperty_new_description(description.c_str()));
      if (const char* category = CategoryOf(first[0])) {
        icalcomponent_add_property(event, icalproperty_new_categories(category));
      }
      icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
      icalcomponent_add_component(calendar.get(), event);
      ++result.Events;
    }
  }
  char* text = icalcomponent_as_ical_string_r(calendar.get());
  result.Text = text != nullptr ? text : "";
  std::free(text);
  return result;
}

}  // namespace kalvo::db
