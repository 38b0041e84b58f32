#include "formats/ical_text.h"

#include <algorithm>
#include <set>

#include "formats/content_lines.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

// What a component is to import, by where it stands.
enum class Role { Calendar, Event, Zone, ZonePart, Unread };

// The properties of an event that import reads; libical gets the first of each.
const std::set<std::string, std::less<>> kEventProperties = {
    "DTSTART", "DTEND", "DURATION", "SUMMARY", "DESCRIPTION", "STATUS", "UID", "RECURRENCE-ID", "RRULE",
    "X-NEXTCLOUD-BC-FIELD-TYPE", "X-NEXTCLOUD-BC-YEAR", "X-NEXTCLOUD-BC-UNKNOWN-YEAR"};
// Those of them whose empty value says nothing: passed on, libical would call the event unreadable.
const std::set<std::string, std::less<>> kNothingWhenEmpty = {"SUMMARY", "DESCRIPTION", "STATUS", "UID"};
// The properties of a zone's STANDARD and DAYLIGHT that libical works out its offsets from.
const std::set<std::string, std::less<>> kZoneProperties = {"DTSTART", "TZOFFSETFROM", "TZOFFSETTO", "RRULE",
                                                            "RDATE", "TZNAME"};
// The components a file may hold outside a VCALENDAR, as single events are saved.
const std::set<std::string, std::less<>> kBareComponents = {"VEVENT", "VTIMEZONE", "VTODO", "VJOURNAL",
                                                            "VFREEBUSY"};

// The values of a property that holds a list.
std::vector<std::string> ListValues(std::string_view value) {
  std::vector<std::string> values;
  while (!value.empty()) {
    std::size_t comma = std::min(value.find(','), value.size());
    if (comma > 0) values.emplace_back(value.substr(0, comma));
    value.remove_prefix(std::min(comma + 1, value.size()));
  }
  return values;
}

// A TEXT value with its escapes undone, as libical reads a zone's TZID.
std::string Unescaped(std::string_view value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      ++i;
      text.push_back(value[i] == 'n' || value[i] == 'N' ? '\n' : value[i]);
    } else {
      text.push_back(value[i]);
    }
  }
  return text;
}

// The name a content line begins with, in upper case, whether or not it goes on as a property.
std::string NameOf(std::string_view line) { return Upper(line.substr(0, std::min(line.find_first_of(";:"), line.size()))); }

// The file read line by line into the text for libical.
class Preparer {
 public:
  explicit Preparer(ICalendarText& out) : Out(out) {}

  bool Begin(const ContentLine& line, const std::string& name) {
    if (Open.empty()) {
      if (name == "VCALENDAR") {
        CloseBareCalendar();
        Out.Text += "BEGIN:VCALENDAR\r\n";
        CalendarSeen.clear();
      } else if (kBareComponents.count(name) != 0) {
        OpenBareCalendar();
      } else {
        return Refuse(line.Line, "a component (BEGIN:" + Printable(name) + ") that no calendar holds");
      }
    }
    Open.push_back({name, line.Line, RoleOf(name)});
    switch (Open.back().Kind) {
      case Role::Event:
        Event = {};
        Event.Line = Event.StartLine = line.Line;
        EventText.clear();
        Seen.clear();
        break;
      case Role::Zone:
        ZoneText = "BEGIN:VTIMEZONE\r\n";
        ZoneId.clear();
        ZoneDays = 0;
        break;
      case Role::ZonePart:
        ZoneText += "BEGIN:" + name + "\r\n";
        Seen.clear();
        break;
      default:
        break;
    }
    return true;
  }

  bool End(const ContentLine& line, const std::string& name) {
    if (Open.empty() || Open.back().Name != name) {
      return Refuse(line.Line, "END:" + Printable(name) + " ends " +
                                   (Open.empty() ? "nothing that was begun"
                                                 : "the " + Printable(Open.back().Name) + " begun on line " +
                                                       std::to_string(Open.back().Line)));
    }
    Role kind = Open.back().Kind;
    Open.pop_back();
    if (kind == Role::Event) {
      Out.Text += "BEGIN:VEVENT\r\n" + EventText + "END:VEVENT\r\n";
      Out.Events.push_back(std::move(Event));
    } else if (kind == Role::ZonePart) {
      ZoneText += "END:" + name + "\r\n";
    } else if (kind == Role::Zone) {
      if (ZoneDays > kMaxZoneDays) {
        Out.LeftOutZones[ZoneId] = "it names more than " + std::to_string(kMaxZoneDays) + " days of its changes (RDATE)";
      } else {
        Out.Text += ZoneText + "END:VTIMEZONE\r\n";
      }
    } else if (kind == Role::Calendar && Open.empty() && !InBareCalendar) {
      Out.Text += "END:VCALENDAR\r\n";
    }
    return true;
  }

  bool Property(const ContentLine& line) {
    if (Open.empty()) return Refuse(line.Line, "a line outside BEGIN:VCALENDAR .. END:VCALENDAR");
    std::string name = NameOf(line.Text);
    bool text = FirstInvalidUtf8(line.Text) == std::string::npos;
    kalvo::db::Property property;
    bool parsed = ParseProperty(line.Text, property);
    switch (Open.back().Kind) {
      case Role::Calendar:
        if (parsed && text && (name == "PRODID" || name == "X-WR-CALNAME") && CalendarSeen.insert(name).second) {
          Out.Text += line.Text + "\r\n";
        }
        break;
      case Role::Event:
        EventProperty(line, name, parsed, text, property);
        break;
      case Role::Zone:
        if (parsed && text && name == "TZID" && ZoneId.empty()) {
          ZoneId = Unescaped(property.Value);
          ZoneText += line.Text + "\r\n";
        }
        break;
      case Role::ZonePart:
        if (!parsed || !text || kZoneProperties.count(name) == 0) break;
        if (name == "RDATE") {
          ZoneDays += static_cast<int>(ListValues(property.Value).size());
        } else if (!Seen.insert(name).second) {
          break;
        }
        ZoneText += line.Text + "\r\n";
        break;
      case Role::Unread:
        break;
    }
    return true;
  }

  bool Finish(int last_line) {
    if (!Open.empty()) {
      return Refuse(Open.back().Line, "the " + Printable(Open.back().Name) + " that begins here has no END:" +
                                          Printable(Open.back().Name) + " (is the file cut short?)");
    }
    CloseBareCalendar();
    if (Out.Text.empty()) return Refuse(std::max(last_line, 1), "no calendar (BEGIN:VCALENDAR) in the file");
    return true;
  }

 private:
  struct OpenComponent {
    std::string Name;
    int Line = 0;
    Role Kind = Role::Unread;
  };

  bool Refuse(int line, std::string why) {
    Out.RefusedLine = line;
    Out.Refused = std::move(why);
    return false;
  }

  // A component's role by its name and the role of the one it is in: a VEVENT or a VTIMEZONE of a
  // calendar, or standing alone, and the STANDARD and DAYLIGHT of a zone; nothing inside an event
  // (an alarm) nor any other component is read.
  Role RoleOf(const std::string& name) const {
    Role outer = Open.empty() ? Role::Calendar : Open.back().Kind;
    if (Open.empty() && name == "VCALENDAR") return Role::Calendar;
    if (outer == Role::Calendar && name == "VEVENT") return Role::Event;
    if (outer == Role::Calendar && name == "VTIMEZONE") return Role::Zone;
    if (outer == Role::Zone && (name == "STANDARD" || name == "DAYLIGHT")) return Role::ZonePart;
    return Role::Unread;
  }

  void EventProperty(const ContentLine& line, const std::string& name, bool parsed, bool text,
                     const kalvo::db::Property& property) {
    bool read = kEventProperties.count(name) != 0 || name == "RDATE" || name == "EXDATE" || name == "CATEGORIES";
    if (!read) return;
    auto unreadable = [&](std::string why) {
      if (Event.UnreadableLine != 0) return;
      Event.UnreadableLine = line.Line;
      Event.Unreadable = "its " + name + " " + why;
    };
    if (!text) return unreadable("is not UTF-8 text (iCalendar files are UTF-8)");
    if (!parsed) return unreadable("cannot be read: it has no ':' before its value");
    if (name == "RDATE") {
      for (std::string& value : ListValues(property.Value)) Event.AddedDays.push_back(std::move(value));
    } else if (name == "EXDATE") {
      Event.LeftOutDays += static_cast<int>(ListValues(property.Value).size());
    } else if (name == "CATEGORIES") {
      Event.Categories += (Event.Categories.empty() ? "" : ",") + Lower(property.Value);
    } else if (name == "RRULE") {
      if (++Event.Rules == 1) EventText += line.Text + "\r\n";
    } else if (!(property.Value.empty() && kNothingWhenEmpty.count(name) != 0) && Seen.insert(name).second) {
      if (name == "DTSTART") Event.StartLine = line.Line;
      EventText += line.Text + "\r\n";
    }
  }

  void OpenBareCalendar() {
    if (InBareCalendar) return;
    Out.Text += "BEGIN:VCALENDAR\r\n";
    CalendarSeen.clear();
    InBareCalendar = true;
  }
  void CloseBareCalendar() {
    if (!InBareCalendar) return;
    Out.Text += "END:VCALENDAR\r\n";
    InBareCalendar = false;
  }

  ICalendarText& Out;
  std::vector<OpenComponent> Open;
  bool InBareCalendar = false;
  std::set<std::string, std::less<>> Seen;          // the single properties of the event or zone part passed on
  std::set<std::string, std::less<>> CalendarSeen;  // those of the calendar
  EventLines Event;
  std::string EventText, ZoneText, ZoneId;
  int ZoneDays = 0;
};

}  // namespace

ICalendarText PrepareICalendar(std::string_view bytes) {
  ICalendarText prepared;
  ContentLines lines = UnfoldContentLines(bytes, false);
  if (lines.ErrorLine != 0) {
    prepared.RefusedLine = lines.ErrorLine;
    prepared.Refused = lines.Error;
    return prepared;
  }
  Preparer preparer(prepared);
  for (const ContentLine& line : lines.Lines) {
    std::string upper = Upper(line.Text);
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    bool going_on = upper.rfind("BEGIN:", 0) == 0   ? preparer.Begin(line, upper.substr(6))
                    : upper.rfind("END:", 0) == 0 ? preparer.End(line, upper.substr(4))
                                                  : preparer.Property(line);
    if (!going_on) break;
  }
  if (prepared.RefusedLine == 0) preparer.Finish(lines.Lines.empty() ? 1 : lines.Lines.back().Line);
  if (prepared.RefusedLine != 0) {
    prepared.Text.clear();
    prepared.Events.clear();
  }
  return prepared;
}

}  // namespace kalvo::db
