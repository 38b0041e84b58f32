#pragma once
// The time zones of a calendar's events: looked up only by a name that is no path, and worked out
// by libical only within bounds, so that no file opens a file of its choosing or keeps import busy.
#include <libical/ical.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

namespace kalvo::db {

// The most zones of the system one file looks up: libical keeps each, some 45 KB.
inline constexpr int kMaxSystemZones = 64;
// The most changes of offset libical works out for the zones of one file (some 40 bytes each).
inline constexpr long kMaxZoneChanges = 50000;

// What the zones of one file have cost so far.
struct ZoneWork {
  std::set<std::string, std::less<>> SystemZones;       // the names looked up among the system's zones
  std::map<const icaltimezone*, int> CoveredTo;         // a zone of the file: the last year libical has worked out
  long Changes = 0;                                     // the changes of offset worked out for them
  std::map<const icaltimezone*, std::string> Refused;  // a zone of the file that is not worked out: why
};

// Whether a TZID is a plain zone name: letters, digits and "_+-/", no "..", no leading '/'.
bool IsPlainZoneName(std::string_view tzid);

// Why the time zones that the event's properties name may not be looked up, or "". libical opens
// the system's zone file of a TZID that no VTIMEZONE defines where it looks first (the event's
// calendar), so such a TZID must be a plain zone name, of at most kMaxSystemZones for the file; a
// VTIMEZONE that was not passed on (left_out_zones, by TZID) leaves out the events that name it.
std::string ZoneNameProblem(icalcomponent* event, const std::map<std::string, std::string>& left_out_zones,
                            ZoneWork& work);

// Why a time of the event may not be converted by its zone, or "". To convert a time libical
// works out every change of its zone's offset, from the zone's first to 5 years after the later
// of the time's year and today's, and again for a later year: a zone of the file whose STANDARD
// or DAYLIGHT changes more often than once a month is not worked out, nor one that would take the
// file's changes past kMaxZoneChanges.
std::string ZoneWorkProblem(icalcomponent* event, const icaltimetype& time, int today_year, ZoneWork& work);

}  // namespace kalvo::db
