#pragma once
// An iCalendar file made ready for libical: its structure checked, and only the properties that
// import reads passed on, so that one it has no use for (an empty LOCATION, an alarm, a photograph,
// a line that is no UTF-8) costs nothing, and what libical builds stays a small multiple of the file.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// The most days a VTIMEZONE may name one by one (RDATE): libical keeps a copy of the property for each.
inline constexpr int kMaxZoneDays = 2000;

// What import reads of one VEVENT from its lines rather than from libical.
struct EventLines {
  int Line = 0;                         // its BEGIN:VEVENT
  int StartLine = 0;                    // its DTSTART, else Line
  int Rules = 0;                        // its RRULE lines (libical gets the first)
  std::vector<std::string> AddedDays;   // its RDATE values
  int LeftOutDays = 0;                  // its EXDATE values
  std::string Categories;               // its CATEGORIES, lower case, joined by ','
  int UnreadableLine = 0;               // not 0: a line that import reads cannot be read
  std::string Unreadable;               // why
};

// The text for libical and what was read beside it, or why the file is refused.
struct ICalendarText {
  std::string Text;                     // each VCALENDAR (bare components in one of their own) with what import reads
  std::vector<EventLines> Events;       // in the order of the VEVENTs in Text
  std::map<std::string, std::string> LeftOutZones;  // a VTIMEZONE not passed on, by its TZID: why
  int RefusedLine = 0;                  // not 0: nothing of the file is imported
  std::string Refused;
};

// Reads the file's content lines into the text that libical parses; a file cut short, a line
// outside any component or a component that no calendar holds refuses it.
ICalendarText PrepareICalendar(std::string_view bytes);

}  // namespace kalvo::db
