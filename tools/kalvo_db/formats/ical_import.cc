#include "formats/ical_import.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <libical/ical.h>
#include <map>
#include <memory>
#include <new>
#include <optional>

#include "entries/entry.h"
#include "formats/content_lines.h"
#include "formats/ical_text.h"
#include "formats/ical_zones.h"
#include "output/tool_output.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;
using Date = std::chrono::year_month_day;

// libical builds some 20 bytes for each byte of the text it parses (the most, measured on the
// densest text that PrepareICalendar passes on), and after the parse it allocates for the zones
// it works out (kMaxZoneChanges, kMaxSystemZones). A lack of memory is a crash inside it, not an
// error, so the memory is asked for first, here, where a lack of it is an orderly std::bad_alloc.
constexpr std::size_t kLibicalBytesPerByte = 40;
constexpr std::size_t kLibicalRoom = 16 << 20;

void MakeRoomForLibical(std::size_t text_size) {
  void* trial = std::malloc(kLibicalBytesPerByte * text_size + kLibicalRoom);
  if (trial == nullptr) throw std::bad_alloc();
  std::free(trial);
}

Date DateOf(int year, int month, int day) {
  return Date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
              std::chrono::day{static_cast<unsigned>(day)}};
}
Date DateOf(const icaltimetype& time) { return DateOf(time.year, time.month, time.day); }
Date AddDays(const Date& date, int days) { return Date{std::chrono::sys_days{date} + std::chrono::days{days}}; }
int DaysFrom(const Date& from, const Date& to) {
  return static_cast<int>((std::chrono::sys_days{to} - std::chrono::sys_days{from}).count());
}
int YearOf(const Date& date) { return static_cast<int>(date.year()); }
int MonthOf(const Date& date) { return static_cast<int>(static_cast<unsigned>(date.month())); }
int DayOf(const Date& date) { return static_cast<int>(static_cast<unsigned>(date.day())); }
std::string IsoDate(const Date& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", YearOf(date), MonthOf(date), DayOf(date));
  return text;
}
// The weekday flag of a date: '1' Sunday .. '7' Saturday.
char WeekdayFlag(const Date& date) {
  return static_cast<char>('1' + std::chrono::weekday{std::chrono::sys_days{date}}.c_encoding());
}

std::string XProperty(icalcomponent* component, std::string_view name) {
  for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
    const char* x_name = icalproperty_get_x_name(p);
    const char* value = icalproperty_get_x(p);
    if (x_name != nullptr && name == x_name) return value != nullptr ? value : "";
  }
  return "";
}

// The year columns of a year 1..9999.
std::string YearColumns(int year) {
  char columns[8];
  std::snprintf(columns, sizeof columns, "%04d", year);
  return columns;
}

// Whether a summary names a birthday, in one of the languages whose word import knows, in any case.
bool NamesABirthday(std::string_view summary) {
  std::string lower = Lower(summary);
  for (std::size_t at; (at = lower.find("\xC3\x91")) != std::string::npos;) lower.replace(at, 2, "\xC3\xB1");  // Ñ
  for (std::string_view word : {"birthday", "b-day", "geburtstag", "anniversaire", "cumplea\xC3\xB1os", "compleanno",
                                "verjaardag"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// What an event says of itself: its type, its texts and its year columns.
struct EventText {
  char Type = 'R';
  std::vector<std::string> Texts;
  std::string Year = "    ";
  bool YearGiven = false;
  bool Birthday = false;  // its summary names a birthday
};

// The birthday calendar that Nextcloud makes of its address books writes "<cake> NAME (1990)" and
// names the card's field and year in X- properties of its own.
bool ReadBirthdayCalendarEvent(icalcomponent* event, EventText& text) {
  std::string field = XProperty(event, "X-NEXTCLOUD-BC-FIELD-TYPE");
  if (field.empty()) return false;
  std::string name = text.Texts.front();
  if (!name.empty() && static_cast<unsigned char>(name[0]) >= 0xC0) {
    std::size_t blank = name.find(' ');
    if (blank != std::string::npos && blank <= 4) name = name.substr(blank + 1);
  }
  if (name.size() > 7 && name.back() == ')' && name[name.size() - 7] == ' ' && name[name.size() - 6] == '(') {
    name.resize(name.size() - 7);
  }
  std::string year = XProperty(event, "X-NEXTCLOUD-BC-YEAR");
  if (XProperty(event, "X-NEXTCLOUD-BC-UNKNOWN-YEAR") != "1" && IsWrittenYear(year)) {
    text.Year = year;
  }
  text.YearGiven = true;  // the start's year is a stand-in
  text.Type = field == "BDAY" ? 'B' : 'R';
  text.Texts = {field == "BDAY" ? name + " born" : field == "ANNIVERSARY" ? name + " anniversary" : name};
  return true;
}

// An event's SUMMARY as one line of text.
std::string SummaryOf(icalcomponent* event) {
  const char* summary = icalcomponent_get_summary(event);
  return OneLine(summary != nullptr ? summary : "");
}

EventText TextOf(icalcomponent* event, const EventLines& lines, bool birthday_calendar) {
  EventText text;
  text.Texts.push_back(SummaryOf(event));
  if (ReadBirthdayCalendarEvent(event, text)) return text;
  text.Birthday = NamesABirthday(text.Texts.front());
  if (birthday_calendar || lines.Categories.find("birthday") != std::string::npos) {
    text.Type = 'B';
  } else if (lines.Categories.find("events in history") != std::string::npos) {
    text.Type = 'S';
  }
  // An entry of several lines comes back from its description, which holds the listed lines.
  const char* description = icalcomponent_get_description(event);
  if (description != nullptr && std::string_view(description).find('\n') != std::string_view::npos) {
    std::vector<std::string> texts;
    std::string_view rest = description;
    while (!rest.empty()) {
      std::size_t end = std::min(rest.find('\n'), rest.size());
      texts.push_back(OneLine(rest.substr(0, end)));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::string joined;
    for (const std::string& line : texts) joined += (joined.empty() ? "" : " ") + line;
    if (joined == text.Texts.front()) text.Texts = texts;
  }
  text.YearGiven = TakeListedYear(text.Texts.front(), text.Year);
  return text;
}

// One day of an event as one entry takes it: its month and day (0: every month, every day), its
// weekday flag, and for an event of one date its year.
struct EntryDay {
  int Month = 0, Day = 0;
  char Flag = ' ';
  int Year = 0;  // 0: the event's; kNoYear: none
  auto operator<=>(const EntryDay& other) const = default;
  // Its date columns, "MMDD" or "??" for a wildcard.
  std::string Columns() const { return (Month == 0 ? "??" : TwoDigits(Month)) + (Day == 0 ? "??" : TwoDigits(Day)); }
};
constexpr int kNoYear = -1;

std::vector<short> Values(const short* list, int size) {
  std::vector<short> values;
  for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) values.push_back(list[i]);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// The days a rule stands for, in the time the event is written in, or the reason the event files
// cannot hold them.
std::string DaysOfRule(const icalrecurrencetype& rule, const icaltimetype& start, std::vector<EntryDay>& days) {
  if (rule.interval > 1) return "it repeats every " + std::to_string(rule.interval) + " periods, not every one";
  if (Values(rule.by_year_day, ICAL_BY_YEARDAY_SIZE).size() + Values(rule.by_week_no, ICAL_BY_WEEKNO_SIZE).size() +
          Values(rule.by_set_pos, ICAL_BY_SETPOS_SIZE).size() >
      0) {
    return "it picks days by their number in the year or week (BYYEARDAY, BYWEEKNO, BYSETPOS)";
  }
  std::vector<short> months = Values(rule.by_month, ICAL_BY_MONTH_SIZE);
  std::vector<short> month_days = Values(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
  std::vector<char> weekdays;
  for (short day : Values(rule.by_day, ICAL_BY_DAY_SIZE)) {
    if (icalrecurrencetype_day_position(day) != 0) {
      return "it picks a weekday by its place in the month (such as the last Friday)";
    }
    weekdays.push_back(static_cast<char>('0' + static_cast<int>(icalrecurrencetype_day_day_of_week(day))));
  }
  // The only rule of a last day that the files hold: Nextcloud's 29 February, on the last day of February.
  if (month_days == std::vector<short>{-1} && months == std::vector<short>{2} && start.month == 2 && start.day == 29) {
    month_days = {29};
  }
  for (short day : month_days) {
    if (day < 1) return "it counts days from the end of the month";
  }
  for (short month : months) {
    if (month < 1 || month > 12) return "it names a month of another calendar";
  }
  std::vector<int> month_columns;  // 0: every month
  auto every_month = [&] {
    for (int m = 1; m <= 12; ++m) month_columns.push_back(m);
  };
  switch (rule.freq) {
    case ICAL_YEARLY_RECURRENCE:
      if (months.empty()) months.push_back(static_cast<short>(start.month));
      if (month_days.empty() && weekdays.empty()) month_days.push_back(static_cast<short>(start.day));
      month_columns.assign(months.begin(), months.end());
      break;
    case ICAL_MONTHLY_RECURRENCE:
      if (month_days.empty() && weekdays.empty()) month_days.push_back(static_cast<short>(start.day));
      if (!months.empty()) {
        month_columns.assign(months.begin(), months.end());
      } else if (weekdays.empty()) {
        month_columns.push_back(0);
      } else {
        every_month();  // a weekday line needs its month: with both wildcards it is never listed
      }
      break;
    case ICAL_WEEKLY_RECURRENCE:
      if (!month_days.empty()) return "it repeats weekly on days of the month";
      if (weekdays.empty()) weekdays.push_back(static_cast<char>('0' + icaltime_day_of_week(start)));
      [[fallthrough]];
    case ICAL_DAILY_RECURRENCE:
      if (months.empty()) {
        every_month();
      } else {
        month_columns.assign(months.begin(), months.end());
      }
      break;
    default:
      return "it repeats within a day";
  }
  std::vector<int> day_columns(month_days.begin(), month_days.end());  // 0: every day
  if (day_columns.empty()) day_columns.push_back(0);
  for (int month : month_columns) {
    for (int day : day_columns) {
      // A day that no month of the rule has (30 February) is never one of its days.
      if (month != 0 && day != 0 && !NoSuchDate(month, day).empty()) continue;
      if (weekdays.empty()) {
        days.push_back({month, day, ' ', 0});
      } else {
        for (char weekday : weekdays) days.push_back({month, day, weekday, 0});
      }
    }
  }
  if (days.empty()) return "it names no day of the calendar (such as 30 February)";
  return "";
}

// An entry's day moved by a number of days, as its time zone or the length of the event moves
// it; false when the files cannot follow it: a day of every month moved past the 28th or before
// the 1st.
bool MoveDay(EntryDay& day, int by) {
  if (by == 0) return true;
  if (day.Flag != ' ') day.Flag = static_cast<char>('1' + ((day.Flag - '1') + by % 7 + 7) % 7);
  if (day.Day == 0) return true;  // every day of its month, whatever the weekday
  if (day.Month == 0) {
    day.Day += by;
    return day.Day >= 1 && day.Day <= 28;
  }
  // A yearly day in a common year, and 29 February in a leap one.
  Date moved = AddDays(DateOf(day.Month == 2 && day.Day == 29 ? 2000 : 2001, day.Month, day.Day), by);
  day.Month = MonthOf(moved);
  day.Day = DayOf(moved);
  return true;
}

// Whether the entries of an event list a date.
bool ListsDate(const std::vector<EntryDay>& days, const Date& date) {
  char flag = WeekdayFlag(date);
  return std::any_of(days.begin(), days.end(), [&](const EntryDay& day) {
    return (day.Month == 0 || day.Month == MonthOf(date)) && (day.Day == 0 || day.Day == DayOf(date)) &&
           (day.Flag == ' ' || day.Flag == flag);
  });
}

// Whether the entries of an event list every day of the year, on whatever weekday it falls.
bool ListsEveryDay(const std::vector<EntryDay>& days) {
  std::array<std::array<std::array<bool, 7>, 31>, 12> listed{};
  for (const EntryDay& day : days) {
    int first_month = day.Month == 0 ? 1 : day.Month, last_month = day.Month == 0 ? 12 : day.Month;
    int first_day = day.Day == 0 ? 1 : day.Day;
    int last_day = day.Day == 0 ? static_cast<int>(listed[0].size()) : day.Day;
    int first_weekday = day.Flag == ' ' ? 0 : day.Flag - '1', last_weekday = day.Flag == ' ' ? 6 : first_weekday;
    for (int m = first_month; m <= last_month; ++m) {
      for (int d = first_day; d <= last_day; ++d) {
        for (int w = first_weekday; w <= last_weekday; ++w) listed[m - 1][d - 1][w] = true;
      }
    }
  }
  for (int m = 1; m <= 12; ++m) {
    for (int d = 1; d <= DaysIn(m); ++d) {
      for (bool weekday : listed[m - 1][d - 1]) {
        if (!weekday) return false;
      }
    }
  }
  return true;
}

// A time as the local clock (TZ) shows it: a date, or a time without a zone, as it is written;
// nullopt when its zone is named but not known.
struct LocalTime {
  Date Day;
  int Hour = 0, Minute = 0;
};
std::optional<LocalTime> HereOf(const icaltimetype& time, bool zone_named) {
  const icaltimezone* zone = icaltime_get_timezone(time);
  if (icaltime_is_date(time) || (zone == nullptr && !icaltime_is_utc(time))) {
    if (!icaltime_is_date(time) && zone_named) return std::nullopt;
    return LocalTime{DateOf(time), time.hour, time.minute};  // a floating time is the same day everywhere
  }
  std::time_t instant = icaltime_as_timet_with_zone(time, zone != nullptr ? zone : icaltimezone_get_utc_timezone());
  std::tm here{};
  if (::localtime_r(&instant, &here) == nullptr) return std::nullopt;
  return LocalTime{DateOf(here.tm_year + 1900, here.tm_mon + 1, here.tm_mday), here.tm_hour, here.tm_min};
}

std::string ClockText(const Date& day, int hour, int minute) {
  char clock[8];
  std::snprintf(clock, sizeof clock, " %02d:%02d", hour, minute);
  return IsoDate(day) + clock;
}

// Why an event of so many days is left out.
std::string TooLong(double days) {
  return "it lasts " + (days < 1e6 ? std::to_string(static_cast<long>(std::ceil(days))) : std::string("over a million")) +
         " days, and an event of more than " + std::to_string(kMaxDaysOfAnEvent) + " days is not taken one entry a day";
}

bool ZoneNamed(icalproperty* property) {
  return property != nullptr && icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER) != nullptr;
}

// The series an event belongs to, by its UID: Google's birthday calendar gives a series the year
// it was made before its UID ("2014_BIRTHDAY_..."), and each changed day of it the UID alone.
std::string SeriesOf(icalcomponent* event) {
  const char* uid = icalcomponent_get_uid(event);
  std::string_view key = uid != nullptr ? uid : "";
  std::size_t digits = key.find_first_not_of("0123456789");
  if (digits != std::string_view::npos && digits > 0 && key[digits] == '_') key.remove_prefix(digits + 1);
  return std::string(key);
}

// A day that changes one time of a series (RECURRENCE-ID): the day it moves to, its text, and
// whether it is cancelled.
struct ChangedDay {
  std::optional<Date> Day;
  std::string Summary;
  bool Cancelled = false;
};

// One VEVENT with what was read beside it.
struct SourceEvent {
  icalcomponent* Event = nullptr;
  const EventLines* Lines = nullptr;
  bool BirthdayCalendar = false;
};

// The reader of one file's events, with what it has taken so far.
class EventReader {
 public:
  EventReader(ForeignRead& read, const ImportDay& today, std::size_t budget,
              const std::map<std::string, std::string>& left_out_zones)
      : Read(read), Today(DateOf(today.Year, today.Month, today.Day)), TodayYear(today.Year), Budget(budget),
        LeftOutZones(left_out_zones) {}

  void ReadEvent(const SourceEvent& source, const std::vector<ChangedDay>& changes);
  // The day a RECURRENCE-ID event moves its time to, as the local clock shows it, or nullopt.
  std::optional<Date> ChangedTo(icalcomponent* event);
  // Every event after the budget ran out: one line for them all.
  void TellOverBudget();

 private:
  std::string Gather(const SourceEvent& source, const EventText& text, const std::vector<ChangedDay>& changes,
                     std::vector<EntryDay>& days, int& line);
  std::string EndOfRule(const icalrecurrencetype& rule, const icaltimetype& start, int moved, std::string& warning);

  ForeignRead& Read;
  Date Today;
  int TodayYear;
  std::size_t Budget;
  const std::map<std::string, std::string>& LeftOutZones;
  ZoneWork Zones;
  long Counted = 0;  // the times of rules with COUNT counted so far
  int OverBudgetLine = 0, OverBudget = 0;
  // What Gather finds out beside the days.
  std::vector<std::string> Warnings, Notes;
  bool OneOff = false;
  bool Birthday = false;  // a B entry: a yearly birthday
  int BirthYear = 0;      // the year it began
};

std::optional<Date> EventReader::ChangedTo(icalcomponent* event) {
  if (!ZoneNameProblem(event, LeftOutZones, Zones).empty()) return std::nullopt;
  icalproperty* start_property = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  if (start_property == nullptr) return std::nullopt;
  if (ZoneNamed(start_property)) MakeRoomForLibical(0);  // a zone is loaded or worked out
  icaltimetype start = icalcomponent_get_dtstart(event);
  if (icaltime_is_null_time(start) || !NoSuchDate(start.month, start.day, start.year).empty()) return std::nullopt;
  if (!ZoneWorkProblem(event, start, TodayYear, Zones).empty()) return std::nullopt;
  std::optional<LocalTime> here = HereOf(start, ZoneNamed(start_property));
  if (!here) return std::nullopt;
  return here->Day;
}

// The end of a rule with UNTIL or COUNT, in the local days of the event ("" when it has none),
// and the warning of one that ends after today; why it is left out when it ended before today.
std::string EventReader::EndOfRule(const icalrecurrencetype& rule, const icaltimetype& start, int moved,
                                   std::string& warning) {
  std::optional<Date> end;
  if (!icaltime_is_null_time(rule.until)) {
    if (!NoSuchDate(rule.until.month, rule.until.day, rule.until.year).empty()) {
      return "the end of its rule (UNTIL) is no date: " + NoSuchDate(rule.until.month, rule.until.day, rule.until.year);
    }
    if (icaltime_is_utc(rule.until)) {
      if (std::optional<LocalTime> here = HereOf(rule.until, false)) end = here->Day;
    } else {
      end = AddDays(DateOf(rule.until), moved);
    }
  } else if (rule.count > 0) {
    // Its last time, counted with libical from its start.
    icalrecur_iterator* next = icalrecur_iterator_new(rule, start);
    int times = 0;
    icaltimetype last = start;
    while (next != nullptr && times < rule.count && times < kMaxCountedTimes && Counted < kMaxCountedTimesOfAFile) {
      icaltimetype at = icalrecur_iterator_next(next);
      if (icaltime_is_null_time(at)) break;
      last = at;
      ++times;
      ++Counted;
    }
    if (next != nullptr) icalrecur_iterator_free(next);
    if (times < rule.count && (times == kMaxCountedTimes || Counted == kMaxCountedTimesOfAFile)) {
      warning = "it ends after " + std::to_string(rule.count) + " times, and import counts " + std::to_string(times) +
                " of them: it is listed after its end too";
      return "";
    }
    end = AddDays(DateOf(last), moved);
  } else {
    return "";
  }
  if (!end) return "";
  if (*end < Today) return "it ended on " + IsoDate(*end);
  warning = "it ends on " + IsoDate(*end) + ", and the event files hold no end: it is listed after that too";
  return "";
}

// The entries' days of one event, or why it is left out (and the line to say so with).
std::string EventReader::Gather(const SourceEvent& source, const EventText& text,
                                const std::vector<ChangedDay>& changes, std::vector<EntryDay>& days, int& line) {
  icalcomponent* event = source.Event;
  const EventLines& lines = *source.Lines;
  if (lines.UnreadableLine != 0) {
    line = lines.UnreadableLine;
    return lines.Unreadable;
  }
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_XLICERROR_PROPERTY)) {
    const char* error = icalproperty_get_xlicerror(p);
    std::string why = error != nullptr ? OneLine(error) : "a bad property";
    // The description only gives an entry of several lines back its lines: without it the summary is the text.
    if (why.find("DESCRIPTION") == std::string::npos) return "libical cannot read it: " + why;
  }
  if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return "it is cancelled";
  if (lines.Rules > 1) return "it has more than one rule";
  icalproperty* start_property = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  if (start_property == nullptr) return "it has no start (DTSTART)";
  if (text.Texts.front().empty()) return "it has no text (SUMMARY)";
  if (std::string why = ZoneNameProblem(event, LeftOutZones, Zones); !why.empty()) return why;
  if (ZoneNamed(start_property) || ZoneNamed(icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY))) {
    MakeRoomForLibical(0);  // a zone is loaded or worked out
  }
  icaltimetype start = icalcomponent_get_dtstart(event);
  line = lines.StartLine;
  // libical takes any two digits for a month or a day: 13 or 00 would be read as another column
  // (and a start it could not read at all is month 00 too).
  if (std::string why = NoSuchDate(start.month, start.day, start.year); !why.empty()) {
    return "its start (DTSTART) is no date: " + why;
  }
  line = lines.Line;
  icalproperty* end_property = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
  // libical adds a DURATION to the start a month at a time: a length of years is refused first.
  if (icalproperty* lasts = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY); lasts != nullptr) {
    icaldurationtype duration = icalproperty_get_duration(lasts);
    double days = 7.0 * duration.weeks + duration.days +
                  (3600.0 * duration.hours + 60.0 * duration.minutes + duration.seconds) / 86400;
    if (!duration.is_neg && days > kMaxDaysOfAnEvent + 1) return TooLong(days);
  }
  icaltimetype end = icalcomponent_get_dtend(event);
  if (end_property != nullptr && !icaltime_is_null_time(end)) {
    if (std::string why = NoSuchDate(end.month, end.day, end.year); !why.empty()) {
      return "its end (DTEND) is no date: " + why;
    }
  }
  for (const icaltimetype* time : {&start, &end}) {
    if (std::string why = ZoneWorkProblem(event, *time, TodayYear, Zones); !why.empty()) return why;
  }
  std::optional<LocalTime> here = HereOf(start, ZoneNamed(start_property));
  if (!here) return "its time zone is not known";
  int moved = DaysFrom(DateOf(start), here->Day);
  if (moved != 0) {
    Notes.push_back("it begins " + ClockText(DateOf(start), start.hour, start.minute) + " in its time zone, " +
                    ClockText(here->Day, here->Hour, here->Minute) + " here: it is listed " +
                    (moved == 1 ? "a day later" : moved == -1 ? "a day earlier"
                                                             : std::to_string(std::abs(moved)) +
                                                                   (moved > 0 ? " days later" : " days earlier")));
  }
  // Its days: a date's up to the day before its end; a time's, when it lasts more than a day,
  // each day here that it touches.
  int length = 1;
  if (!icaltime_is_null_time(end) && icaltime_compare(end, start) > 0) {
    double days = std::difftime(icaltime_as_timet_with_zone(end, icaltime_get_timezone(end)),
                                icaltime_as_timet_with_zone(start, icaltime_get_timezone(start))) / 86400;
    std::optional<LocalTime> until = HereOf(end, ZoneNamed(end_property));
    if (end.year > kLastYear || days > kMaxDaysOfAnEvent + 1 || !until) return TooLong(days);
    if (icaltime_is_date(start)) {
      length = std::max(1, static_cast<int>(std::lround(days)));
    } else if (days > 1) {
      length = DaysFrom(here->Day, until->Day) + (until->Hour == 0 && until->Minute == 0 ? 0 : 1);
    }
  }
  if (length > kMaxDaysOfAnEvent) return TooLong(length);
  std::vector<Date> added;
  for (const std::string& value : lines.AddedDays) {
    int y = 0, m = 0, d = 0;
    if (value.size() < 8 || !std::all_of(value.begin(), value.begin() + 8, IsDigit) ||
        std::sscanf(value.c_str(), "%4d%2d%2d", &y, &m, &d) != 3 || !NoSuchDate(m, d, y).empty()) {
      return "a day it adds (RDATE) \"" + Printable(value) + "\" is no date";
    }
    added.push_back(AddDays(DateOf(y, m, d), moved));
  }
  icalproperty* rule_property = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  icalrecurrencetype rule = rule_property != nullptr ? icalproperty_get_rrule(rule_property) : icalrecurrencetype{};
  bool one_off = rule_property == nullptr || rule.count == 1;  // a rule of one time is none
  bool same_day = std::all_of(added.begin(), added.end(), [&](const Date& day) {
    return day.month() == here->Day.month() && day.day() == here->Day.day();
  });
  if (one_off && text.Birthday && ((source.BirthdayCalendar && added.empty()) || (!added.empty() && same_day))) {
    // A birthday of single days, a year apart (Google's contacts' birthdays): yearly, without a year,
    // which is the calendar's, not the birth's.
    days.push_back({MonthOf(here->Day), DayOf(here->Day), ' ', kNoYear});
    Birthday = true;
    return "";
  }
  if (one_off) {
    OneOff = true;
    added.insert(added.begin(), here->Day);
    for (const Date& first : added) {
      for (int k = 0; k < length; ++k) {
        Date day = AddDays(first, k);
        days.push_back({MonthOf(day), DayOf(day), ' ',
                        YearOf(day) >= kFirstYear && YearOf(day) <= kLastYear ? YearOf(day) : kNoYear});
      }
    }
    return "";
  }
  std::vector<EntryDay> first_days;
  if (std::string why = DaysOfRule(rule, start, first_days); !why.empty()) return why;
  std::string end_warning;
  if (std::string why = EndOfRule(rule, start, moved, end_warning); !why.empty()) return why;
  if (text.Birthday && rule.freq == ICAL_YEARLY_RECURRENCE) {
    // A yearly birthday has the year it began, its first time: its start, or an earlier day it adds.
    Date first = here->Day;
    for (const Date& day : added) first = std::min(first, day);
    Birthday = true;
    BirthYear = YearOf(first);
  }
  if (!end_warning.empty()) Warnings.push_back(end_warning);
  for (int k = 0; k < length; ++k) {
    for (EntryDay day : first_days) {
      if (!MoveDay(day, moved + k)) {
        return "its days move " + std::string(moved + k > 0 ? "past the 28th" : "before the 1st") +
               " of a month here, which no entry of every month follows";
      }
      days.push_back(day);
    }
  }
  // Exceptions: a day left out (EXDATE) always, a day added (RDATE) or changed (RECURRENCE-ID)
  // when the entries do not list it as it is.
  int added_apart = static_cast<int>(std::count_if(added.begin(), added.end(), [&](const Date& day) {
    return !ListsDate(days, day);
  }));
  int changed_apart = static_cast<int>(std::count_if(changes.begin(), changes.end(), [&](const ChangedDay& change) {
    return change.Cancelled || !change.Day || !ListsDate(days, *change.Day) || change.Summary != text.Texts.front();
  }));
  if (lines.LeftOutDays + added_apart + changed_apart > 0) {
    std::vector<std::string> kinds;
    if (lines.LeftOutDays > 0) kinds.push_back(Plural(lines.LeftOutDays, "day left out", "days left out") + " (EXDATE)");
    if (added_apart > 0) kinds.push_back(Plural(added_apart, "day added", "days added") + " (RDATE)");
    if (changed_apart > 0) kinds.push_back(Plural(changed_apart, "day changed", "days changed") + " (RECURRENCE-ID)");
    int exceptions = lines.LeftOutDays + added_apart + changed_apart;
    Warnings.push_back("the event files cannot hold its " +
                       Plural(exceptions, "exception", "exceptions") + ", " + Joined(kinds) +
                       ": it is imported as its rule");
  }
  return "";
}

void EventReader::ReadEvent(const SourceEvent& source, const std::vector<ChangedDay>& changes) {
  EventText text = TextOf(source.Event, *source.Lines, source.BirthdayCalendar);
  std::string what =
      "the event \"" + (text.Texts.front().empty() ? std::string("(no summary)") : text.Texts.front()) + "\"";
  std::vector<EntryDay> days;
  int line = source.Lines->Line;
  Warnings.clear();
  Notes.clear();
  OneOff = Birthday = false;
  BirthYear = 0;
  std::string why = Gather(source, text, changes, days, line);
  if (why.empty()) {
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.size() > kMaxEntriesOfAnEvent) {
      why = "it would take " + std::to_string(days.size()) + " entries" +
            (ListsEveryDay(days) ? " (it is on every day of the year)" : "") + ", and one event takes " +
            std::to_string(kMaxEntriesOfAnEvent) + " at most";
    }
  }
  if (!why.empty()) {
    Read.Left.push_back({line, what + ": " + why});
    return;
  }
  if (Read.Entries.size() + days.size() > Budget) {
    if (OverBudget++ == 0) OverBudgetLine = source.Lines->Line;
    return;
  }
  for (const EntryDay& day : days) {
    ImportedEntry entry;
    entry.Line = source.Lines->Line;
    entry.Entry.Type = Birthday ? 'B' : text.Type;
    entry.Entry.Date = day.Columns();
    entry.Entry.Flag = day.Flag;
    entry.Entry.Texts = text.Texts;
    int year = BirthYear != 0 ? BirthYear : day.Year;
    entry.Entry.Year = text.YearGiven || year == 0 ? text.Year : year == kNoYear ? "    " : YearColumns(year);
    Read.Entries.push_back(std::move(entry));
  }
  for (const std::string& warning : Warnings) Read.Warnings.push_back({source.Lines->Line, what + ": " + warning});
  for (const std::string& note : Notes) Read.Notes.push_back({source.Lines->Line, what + ": " + note});
  if (OneOff) ++Read.OneOffEvents;
}

void EventReader::TellOverBudget() {
  if (OverBudget == 0) return;
  Read.Left.push_back({OverBudgetLine, "this event and " + Plural(OverBudget - 1, "more event", "more events") +
                                           " after it: one import takes " + std::to_string(Budget) +
                                           " entries at most"});
}

}  // namespace

ForeignRead ReadICalendar(std::string_view bytes, const ImportDay& today, std::size_t budget) {
  ForeignRead read;
  ICalendarText prepared = PrepareICalendar(bytes);
  if (prepared.RefusedLine != 0) {
    read.RefusedLine = prepared.RefusedLine;
    read.Refused = prepared.Refused;
    return read;
  }
  MakeRoomForLibical(prepared.Text.size());
  icalerror_set_errors_are_fatal(0);
  Component root(icalparser_parse_string(prepared.Text.c_str()), &icalcomponent_free);
  if (root == nullptr) {
    read.RefusedLine = 1;
    read.Refused = "libical cannot read the file";
    return read;
  }
  std::vector<icalcomponent*> calendars;
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else {
    for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c != nullptr;
         c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
      calendars.push_back(c);
    }
  }
  std::vector<SourceEvent> events;
  for (icalcomponent* calendar : calendars) {
    std::string name = Lower(XProperty(calendar, "X-WR-CALNAME"));
    icalproperty* product = icalcomponent_get_first_property(calendar, ICAL_PRODID_PROPERTY);
    std::string made_by = product != nullptr && icalproperty_get_prodid(product) != nullptr
                              ? Lower(icalproperty_get_prodid(product)) : "";
    bool birthdays = name.find("birthday") != std::string::npos || made_by.find("birthday calendar") != std::string::npos;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event != nullptr;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      if (events.size() == prepared.Events.size()) break;  // libical made no event of its own
      events.push_back({event, &prepared.Events[events.size()], birthdays});
    }
  }
  read.Items = static_cast<int>(events.size());
  EventReader reader(read, today, budget, prepared.LeftOutZones);
  // The days that change one time of a series go with the series they change.
  std::map<std::string, std::vector<ChangedDay>> changes;
  std::map<std::string, bool> series;
  for (const SourceEvent& source : events) {
    if (icalcomponent_get_first_property(source.Event, ICAL_RECURRENCEID_PROPERTY) == nullptr) {
      series[SeriesOf(source.Event)] = true;
    }
  }
  for (const SourceEvent& source : events) {
    if (icalcomponent_get_first_property(source.Event, ICAL_RECURRENCEID_PROPERTY) == nullptr) continue;
    std::string key = SeriesOf(source.Event);
    if (series.count(key) == 0) {
      read.Left.push_back({source.Lines->Line, "the event \"" + SummaryOf(source.Event) +
                                                   "\": it changes one time (RECURRENCE-ID) of a series that is not "
                                                   "in the file"});
      continue;
    }
    changes[key].push_back({reader.ChangedTo(source.Event), SummaryOf(source.Event),
                            icalcomponent_get_status(source.Event) == ICAL_STATUS_CANCELLED});
  }
  for (const SourceEvent& source : events) {
    if (icalcomponent_get_first_property(source.Event, ICAL_RECURRENCEID_PROPERTY) != nullptr) continue;
    auto changed = changes.find(SeriesOf(source.Event));
    reader.ReadEvent(source, changed != changes.end() ? changed->second : std::vector<ChangedDay>{});
  }
  reader.TellOverBudget();
  std::sort(read.Left.begin(), read.Left.end(), [](const LeftOut& a, const LeftOut& b) { return a.Line < b.Line; });
  return read;
}

}  // namespace kalvo::db
