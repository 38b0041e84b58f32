#pragma once
// Yearly, monthly, weekly and one-day events from calendar apps: iCalendar files (.ics), read with
// libical, as far as the event files can hold them.
#include <string_view>

#include "formats/foreign_read.h"

namespace kalvo::db {

// Every VEVENT whose days the event files can hold, as entries: one day as a dated entry with its
// year; a yearly rule on its month and day (a birthday calendar's as B, others as R); a monthly rule
// on its day of every month; a weekly rule as a weekday line per month it covers. Events the files
// cannot hold (every second week, the last Friday, a rule that ends, a time zone that moves the day
// here) are left out, each with its reason.
ForeignRead ReadICalendar(std::string_view bytes);

}  // namespace kalvo::db
