#include "formats/ical_import.h"

#include <algorithm>
#include <ctime>
#include <libical/ical.h>
#include <memory>

#include "formats/content_lines.h"
#include "entries/entry.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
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

bool HasCategory(icalcomponent* event, std::string_view word) {
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
    const char* value = icalproperty_get_categories(p);
    if (value != nullptr && Lower(value).find(word) != std::string::npos) return true;
  }
  return false;
}

// What an event says of itself: its type, its texts and its year columns.
struct EventText {
  char Type = 'R';
  std::vector<std::string> Texts;
  std::string Year = "    ";
  bool YearGiven = false;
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

EventText TextOf(icalcomponent* event, bool birthday_calendar) {
  EventText text;
  const char* summary = icalcomponent_get_summary(event);
  text.Texts.push_back(OneLine(summary != nullptr ? summary : ""));
  if (ReadBirthdayCalendarEvent(event, text)) return text;
  if (birthday_calendar || HasCategory(event, "birthday")) {
    text.Type = 'B';
  } else if (HasCategory(event, "events in history")) {
    text.Type = 'S';
  }
  // An entry of several lines comes back from its description, which holds the listed lines.
  const char* description = icalcomponent_get_description(event);
  if (description != nullptr && std::string_view(description).find('\n') != std::string_view::npos) {
    std::vector<std::string> lines;
    std::string_view rest = description;
    while (!rest.empty()) {
      std::size_t end = std::min(rest.find('\n'), rest.size());
      lines.push_back(OneLine(rest.substr(0, end)));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
    if (joined == text.Texts.front()) text.Texts = lines;
  }
  text.YearGiven = TakeListedYear(text.Texts.front(), text.Year);
  return text;
}

// The days of one event, each as the date columns and the weekday flag of one entry.
struct EntryDay {
  std::string Date;
  char Flag = ' ';
};

std::vector<short> Values(const short* list, int size) {
  std::vector<short> values;
  for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) values.push_back(list[i]);
  return values;
}

// The days a rule stands for, or the reason the event files cannot hold them.
std::string DaysOfRule(const icalrecurrencetype& rule, const icaltimetype& start, std::vector<EntryDay>& days) {
  if (rule.interval > 1) return "it repeats every " + std::to_string(rule.interval) + " periods, not every one";
  if (rule.count > 0 || !icaltime_is_null_time(rule.until)) return "it ends (COUNT or UNTIL), and entries never end";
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
  std::vector<std::string> month_columns;
  auto every_month = [&] {
    for (int m = 1; m <= 12; ++m) month_columns.push_back(TwoDigits(m));
  };
  switch (rule.freq) {
    case ICAL_YEARLY_RECURRENCE:
      if (months.empty()) months.push_back(static_cast<short>(start.month));
      if (month_days.empty() && weekdays.empty()) month_days.push_back(static_cast<short>(start.day));
      for (short m : months) month_columns.push_back(TwoDigits(m));
      break;
    case ICAL_MONTHLY_RECURRENCE:
      if (month_days.empty() && weekdays.empty()) month_days.push_back(static_cast<short>(start.day));
      if (!months.empty()) {
        for (short m : months) month_columns.push_back(TwoDigits(m));
      } else if (weekdays.empty()) {
        month_columns.push_back("??");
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
        for (short m : months) month_columns.push_back(TwoDigits(m));
      }
      break;
    default:
      return "it repeats within a day";
  }
  std::vector<std::string> day_columns;
  for (short d : month_days) day_columns.push_back(TwoDigits(d));
  if (day_columns.empty()) day_columns.push_back("??");
  for (const std::string& month : month_columns) {
    for (const std::string& day : day_columns) {
      if (weekdays.empty()) {
        days.push_back({month + day, ' '});
      } else {
        for (char weekday : weekdays) days.push_back({month + day, weekday});
      }
    }
  }
  std::sort(days.begin(), days.end(), [](const EntryDay& a, const EntryDay& b) {
    return a.Date != b.Date ? a.Date < b.Date : a.Flag < b.Flag;
  });
  days.erase(std::unique(days.begin(), days.end(),
                         [](const EntryDay& a, const EntryDay& b) { return a.Date == b.Date && a.Flag == b.Flag; }),
             days.end());
  return "";
}

// Whether a TZID is a plain zone name: letters, digits and "_+-/", no "..", no leading '/'. libical
// opens the system's zone file of a name that no VTIMEZONE of the file defines, so any other name
// could open a file anywhere, or wait for good on a FIFO or a terminal.
bool IsPlainZoneName(std::string_view tzid) {
  if (tzid.empty() || tzid.front() == '/' || tzid.find("..") != std::string_view::npos) return false;
  return std::all_of(tzid.begin(), tzid.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '+' || c == '-' ||
           c == '/';
  });
}

// Why a time zone that a property of the event names may not be looked up, or "": it must be a
// VTIMEZONE that libical finds where it looks first (the event's calendar), or a plain zone name.
std::string ZoneNameProblem(icalcomponent* event) {
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
    icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* tzid = parameter != nullptr ? icalparameter_get_tzid(parameter) : nullptr;
    if (tzid == nullptr) continue;
    bool defined = false;
    for (icalcomponent* c = event; c != nullptr && !defined; c = icalcomponent_get_parent(c)) {
      defined = icalcomponent_get_timezone(c, tzid) != nullptr;
    }
    if (!defined && !IsPlainZoneName(tzid)) {
      return "its time zone \"" + Printable(tzid) + "\" is neither defined in the file (VTIMEZONE) nor a zone name";
    }
  }
  return "";
}

// The reason a start time falls on another day here than where the event is, or "".
std::string MovedDay(const icaltimetype& start, bool zone_named) {
  if (icaltime_is_date(start)) return "";
  const icaltimezone* zone = icaltime_get_timezone(start);
  if (zone == nullptr && !icaltime_is_utc(start)) {
    return zone_named ? "its time zone is not known" : "";  // a floating time is the same day everywhere
  }
  std::time_t instant = icaltime_as_timet_with_zone(start, zone != nullptr ? zone : icaltimezone_get_utc_timezone());
  std::tm here{};
  if (::localtime_r(&instant, &here) == nullptr) return "";
  if (here.tm_year + 1900 == start.year && here.tm_mon + 1 == start.month && here.tm_mday == start.day) return "";
  char when[64];
  std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d", start.year, start.month, start.day, start.hour,
                start.minute);
  return std::string("its time zone moves it to another day here (") + when + " there is " +
         std::to_string(here.tm_year + 1900) + "-" + TwoDigits(here.tm_mon + 1) + "-" + TwoDigits(here.tm_mday) + " here)";
}

// The reason an event lasts longer than one day, or "".
std::string LongerThanADay(icalcomponent* event, const icaltimetype& start) {
  icaltimetype end = icalcomponent_get_dtend(event);
  if (icaltime_is_null_time(end)) return "";
  const icaltimezone* utc = icaltimezone_get_utc_timezone();
  const icaltimezone* zone = icaltime_get_timezone(start);
  double seconds = std::difftime(icaltime_as_timet_with_zone(end, icaltime_get_timezone(end) ? icaltime_get_timezone(end) : (zone ? zone : utc)),
                                 icaltime_as_timet_with_zone(start, zone ? zone : utc));
  if (seconds <= 86400) return "";
  return "it lasts " + std::to_string(static_cast<long>((seconds + 86399) / 86400)) + " days";
}

// The reason an event cannot be held at all, before its days are looked at, or "".
std::string Unholdable(icalcomponent* event) {
  if (icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY) != nullptr) {
    const char* error = icalproperty_get_xlicerror(icalcomponent_get_first_property(event, ICAL_XLICERROR_PROPERTY));
    return std::string("libical cannot read it: ") + (error != nullptr ? OneLine(error) : "a bad property");
  }
  if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return "it is cancelled";
  if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr) {
    return "it changes one day of another event (RECURRENCE-ID)";
  }
  if (icalcomponent_count_properties(event, ICAL_RRULE_PROPERTY) > 1) return "it has more than one rule";
  if (icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY) != nullptr) {
    return "it leaves out single days (EXDATE), and entries cannot";
  }
  if (icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr) return "it adds single days (RDATE)";
  if (icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY) == nullptr) return "it has no start (DTSTART)";
  return "";
}

// One VEVENT: its entries, or why it is left out.
void ReadEvent(icalcomponent* event, int line, bool birthday_calendar, ForeignRead& read) {
  ++read.Items;
  EventText text = TextOf(event, birthday_calendar);
  std::string what = "the event \"" + (text.Texts.front().empty() ? std::string("(no summary)") : text.Texts.front()) + "\"";
  auto leave_out = [&](const std::string& why) { read.Left.push_back({line, what + ": " + why}); };
  if (std::string why = Unholdable(event); !why.empty()) return leave_out(why);
  if (text.Texts.front().empty()) return leave_out("it has no text (SUMMARY)");
  if (std::string why = ZoneNameProblem(event); !why.empty()) return leave_out(why);
  icalproperty* start_property = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
  bool zone_named = icalproperty_get_first_parameter(start_property, ICAL_TZID_PARAMETER) != nullptr;
  icaltimetype start = icalcomponent_get_dtstart(event);
  if (icaltime_is_null_time(start)) return leave_out("its start (DTSTART) is no date");
  // libical takes any two digits for a month or a day: 13 or 00 would be read as another column.
  if (std::string why = NoSuchDate(start.month, start.day, start.year); !why.empty()) {
    return leave_out("its start (DTSTART) is no date: " + why);
  }
  if (std::string why = MovedDay(start, zone_named); !why.empty()) return leave_out(why);
  if (std::string why = LongerThanADay(event, start); !why.empty()) return leave_out(why);
  std::vector<EntryDay> days;
  icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
  if (rule == nullptr) {
    days.push_back({DateColumnsOf(start.month, start.day), ' '});
    if (!text.YearGiven && start.year >= 1000 && start.year <= 9999) text.Year = std::to_string(start.year);
  } else if (std::string why = DaysOfRule(icalproperty_get_rrule(rule), start, days); !why.empty()) {
    return leave_out(why);
  }
  for (const EntryDay& day : days) {
    ImportedEntry entry;
    entry.Line = line;
    entry.Entry.Type = text.Type;
    entry.Entry.Date = day.Date;
    entry.Entry.Year = text.Year;
    entry.Entry.Flag = day.Flag;
    entry.Entry.Texts = text.Texts;
    read.Entries.push_back(std::move(entry));
  }
}

// The structure of the file, checked before libical sees it, so that a file cut short or a line
// that is no text is refused with its line; the lines where the events begin.
bool CheckStructure(std::string_view bytes, ForeignRead& read, std::vector<int>& event_lines) {
  ContentLines lines = UnfoldContentLines(bytes, false);
  if (lines.ErrorLine != 0) {
    read.RefusedLine = lines.ErrorLine;
    read.Refused = lines.Error;
    return false;
  }
  std::vector<std::pair<std::string, int>> open;  // the components begun and not ended, with their lines
  auto refuse = [&](int line, std::string why) {
    read.RefusedLine = line;
    read.Refused = std::move(why);
    return false;
  };
  for (const ContentLine& line : lines.Lines) {
    if (std::size_t bad = FirstInvalidUtf8(line.Text); bad != std::string::npos) {
      return refuse(line.Line, "text that is not valid UTF-8 (iCalendar files are UTF-8)");
    }
    std::string upper = Upper(line.Text);
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    if (upper.rfind("BEGIN:", 0) == 0) {
      if (open.empty() && upper != "BEGIN:VCALENDAR") return refuse(line.Line, "a component outside BEGIN:VCALENDAR");
      if (upper == "BEGIN:VEVENT" && open.size() == 1) event_lines.push_back(line.Line);
      open.emplace_back(upper.substr(6), line.Line);
    } else if (upper.rfind("END:", 0) == 0) {
      if (open.empty() || open.back().first != upper.substr(4)) {
        return refuse(line.Line, "END:" + upper.substr(4) + " ends " +
                                     (open.empty() ? "nothing that was begun" : "the " + open.back().first +
                                         " begun on line " + std::to_string(open.back().second)));
      }
      open.pop_back();
    } else if (open.empty()) {
      return refuse(line.Line, "a line outside BEGIN:VCALENDAR .. END:VCALENDAR");
    }
  }
  if (!open.empty()) {
    return refuse(open.back().second, "the " + open.back().first + " that begins here has no END:" +
                                          open.back().first + " (is the file cut short?)");
  }
  if (lines.Lines.empty()) return refuse(1, "no calendar (BEGIN:VCALENDAR) in the file");
  return true;
}

}  // namespace

ForeignRead ReadICalendar(std::string_view bytes) {
  ForeignRead read;
  std::vector<int> event_lines;
  if (!CheckStructure(bytes, read, event_lines)) return read;
  bytes = WithoutByteOrderMark(bytes);
  icalerror_set_errors_are_fatal(0);
  Component root(icalparser_parse_string(std::string(bytes).c_str()), &icalcomponent_free);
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
  std::size_t index = 0;
  for (icalcomponent* calendar : calendars) {
    std::string name = Lower(XProperty(calendar, "X-WR-CALNAME"));
    icalproperty* product = icalcomponent_get_first_property(calendar, ICAL_PRODID_PROPERTY);
    std::string made_by = product != nullptr && icalproperty_get_prodid(product) != nullptr
                              ? Lower(icalproperty_get_prodid(product)) : "";
    bool birthdays = name.find("birthday") != std::string::npos || made_by.find("birthday calendar") != std::string::npos;
    for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event != nullptr;
         event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
      int line = index < event_lines.size() ? event_lines[index] : 0;
      ++index;
      ReadEvent(event, line, birthdays, read);
    }
  }
  return read;
}

}  // namespace kalvo::db
