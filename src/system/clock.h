#pragma once
// The local date and time, read from the system.

namespace kalvo::system {

// One reading of the local clock, in the fields the calendar keeps.
struct ClockReading {
  int Year = 0, Month = 0, Day = 0, DayOfWeek = 0;  // month 1..12, weekday 0 = Sunday
  int Hour = 0, Minute = 0, Second = 0;
};

// Reads the local date and time (time + localtime_r, TZ honoured).
ClockReading ReadSystemClock();

}  // namespace kalvo::system
