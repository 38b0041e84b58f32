#pragma once
// Events from calendar apps: iCalendar files (.ics), read with libical, as far as the event files
// can hold them.
#include <cstddef>
#include <string_view>

#include "formats/foreign_read.h"

namespace kalvo::db {

// The day of the import: a rule that ended before it is left out.
struct ImportDay {
  int Year = 0, Month = 0, Day = 0;
};

// The most days of one event: each becomes an entry of its own.
inline constexpr int kMaxDaysOfAnEvent = 14;
// The most entries of one event: a weekday line for each weekday of every month.
inline constexpr std::size_t kMaxEntriesOfAnEvent = 84;
// The most entries one import takes from its files.
inline constexpr std::size_t kMaxEntriesOfAnImport = 50000;
// The most times of a rule with COUNT that are counted to find its end, for one event and for one
// file.
inline constexpr int kMaxCountedTimes = 10000;
inline constexpr long kMaxCountedTimesOfAFile = 200000;

// Every VEVENT whose days the event files can hold, as entries, with its time on the local day
// (TZ): one of one day as a dated entry with its year, one of several days (up to
// kMaxDaysOfAnEvent) as one a day; a yearly rule on its month and day (B for a birthday, with
// the year it began, R otherwise), a monthly one on its day of every month, a weekly one as a
// weekday line for each month it covers. A rule that has ended before today is left out; one that
// ends later, or has exceptions, is imported as its rule with a warning. Events the files cannot
// hold (every second week, the last Friday) are left out, each with its reason, and so is every
// event past the budget of entries (what is left of kMaxEntriesOfAnImport).
ForeignRead ReadICalendar(std::string_view bytes, const ImportDay& today,
                          std::size_t budget = kMaxEntriesOfAnImport);

}  // namespace kalvo::db
