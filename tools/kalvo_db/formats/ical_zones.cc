#include "formats/ical_zones.h"

#include <algorithm>

#include "text/utf8.h"

namespace kalvo::db {

namespace {

// How far libical 3.0 works out a zone's changes: 5 years past the year asked for, up to the
// last year of its 64-bit clock.
constexpr int kExtraCoverage = 5;
constexpr int kLastZoneYear = 2582;
// More changes than this in the year from a STANDARD's or DAYLIGHT's start is more often than
// once a month (the start and twelve months after it).
constexpr int kMonthlyChanges = 13;

// The file's own zone of a TZID, as libical finds it for the event: in the event's calendar.
icaltimezone* FileZone(icalcomponent* event, const char* tzid) {
  for (icalcomponent* c = event; c != nullptr; c = icalcomponent_get_parent(c)) {
    if (icaltimezone* zone = icalcomponent_get_timezone(c, tzid); zone != nullptr) return zone;
  }
  return nullptr;
}

// The changes a rule makes in the year from its start, counted to one past kMonthlyChanges.
int ChangesInTheFirstYear(icalrecurrencetype rule, const icaltimetype& start) {
  icaltimetype year_on = start;
  year_on.year += 1;
  if (icaltime_is_null_time(rule.until) || icaltime_compare(rule.until, year_on) > 0) rule.until = year_on;
  rule.count = 0;
  icalrecur_iterator* next = icalrecur_iterator_new(rule, start);
  if (next == nullptr) return 0;
  int changes = 0;
  while (changes <= kMonthlyChanges && !icaltime_is_null_time(icalrecur_iterator_next(next))) ++changes;
  icalrecur_iterator_free(next);
  return changes;
}

// The changes of offset libical works out for a zone up to the end of last_year, or -1 when one
// of its STANDARD or DAYLIGHT changes more often than once a month.
long ChangesUpTo(icalcomponent* zone, int last_year) {
  long changes = 0;
  for (icalcomponent* part = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); part != nullptr;
       part = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
    icalproperty* start_property = icalcomponent_get_first_property(part, ICAL_DTSTART_PROPERTY);
    if (start_property == nullptr) continue;  // libical passes over it
    icaltimetype start = icalproperty_get_dtstart(start_property);
    changes += 1 + icalcomponent_count_properties(part, ICAL_RDATE_PROPERTY);
    icalproperty* rule_property = icalcomponent_get_first_property(part, ICAL_RRULE_PROPERTY);
    if (rule_property == nullptr) continue;
    icalrecurrencetype rule = icalproperty_get_rrule(rule_property);
    if (rule.freq != ICAL_YEARLY_RECURRENCE && rule.freq != ICAL_MONTHLY_RECURRENCE) {
      if (rule.freq == ICAL_NO_RECURRENCE) continue;  // no rule libical can follow
      return -1;
    }
    int in_a_year = ChangesInTheFirstYear(rule, start);
    if (in_a_year > kMonthlyChanges) return -1;
    int last = icaltime_is_null_time(rule.until) ? last_year : std::min(last_year, rule.until.year);
    long ruled = static_cast<long>(std::max(0, last - start.year + 1)) * in_a_year;
    changes += rule.count > 0 ? std::min<long>(ruled, rule.count) : ruled;
  }
  return changes;
}

}  // namespace

bool IsPlainZoneName(std::string_view tzid) {
  if (tzid.empty() || tzid.front() == '/' || tzid.find("..") != std::string_view::npos) return false;
  return std::all_of(tzid.begin(), tzid.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '+' ||
           c == '-' || c == '/';
  });
}

std::string ZoneNameProblem(icalcomponent* event, const std::map<std::string, std::string>& left_out_zones,
                            ZoneWork& work) {
  for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_ANY_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(event, ICAL_ANY_PROPERTY)) {
    icalparameter* parameter = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
    const char* tzid = parameter != nullptr ? icalparameter_get_tzid(parameter) : nullptr;
    if (tzid == nullptr) continue;
    std::string zone = "its time zone \"" + Printable(tzid) + "\"";
    if (auto left = left_out_zones.find(tzid); left != left_out_zones.end()) return zone + " is left out: " + left->second;
    if (FileZone(event, tzid) != nullptr) continue;
    if (!IsPlainZoneName(tzid)) return zone + " is neither defined in the file (VTIMEZONE) nor a zone name";
    if (std::string_view(tzid) == "UTC" || std::string_view(tzid) == "GMT") continue;  // libical's own
    if (work.SystemZones.count(tzid) == 0 && work.SystemZones.size() >= static_cast<std::size_t>(kMaxSystemZones)) {
      return zone + " would be the file's " + std::to_string(kMaxSystemZones + 1) +
             "th zone of the system, and one file looks up " + std::to_string(kMaxSystemZones) + " at most";
    }
    work.SystemZones.emplace(tzid);
  }
  return "";
}

std::string ZoneWorkProblem(icalcomponent* event, const icaltimetype& time, int today_year, ZoneWork& work) {
  const icaltimezone* zone = icaltime_get_timezone(time);
  if (zone == nullptr || icaltime_is_date(time) || icaltime_is_utc(time)) return "";
  icaltimezone* own = FileZone(event, icaltimezone_get_tzid(const_cast<icaltimezone*>(zone)));
  if (own != zone) return "";  // the system's
  if (auto refused = work.Refused.find(zone); refused != work.Refused.end()) return refused->second;
  auto covered = work.CoveredTo.find(zone);
  if (covered != work.CoveredTo.end() && covered->second >= time.year) return "";
  int last_year = std::min(std::max(time.year, today_year) + kExtraCoverage, kLastZoneYear);
  long changes = ChangesUpTo(icaltimezone_get_component(own), last_year);
  std::string name = "its time zone \"" + Printable(icaltimezone_get_tzid(own)) + "\"";
  if (changes < 0) return work.Refused[zone] = name + " changes its offset more often than once a month";
  if (work.Changes + changes > kMaxZoneChanges) {
    return work.Refused[zone] = name + " would take the changes of offset worked out for the file's zones past " +
                                std::to_string(kMaxZoneChanges);
  }
  work.Changes += changes;
  work.CoveredTo[zone] = last_year;
  return "";
}

}  // namespace kalvo::db
