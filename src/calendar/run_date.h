#pragma once
// The date and time of the run, the selected date, and the greeting line.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/dates.h"
#include "shared/run_options.h"
#include "shared/user_error.h"
#include "system/console_out.h"

namespace kalvo::calendar {

// The clock, read once at start; it stands for the present moment for the whole run.
struct RunClock {
  std::uint16_t Year = 0, Month = 0, Day = 0, DayOfWeek = 0;  // weekday 0 = Sunday
  std::uint16_t Hour = 0, Minute = 0, Second = 0;
};

// What the calendar keeps for the whole run: one instance, owned by the run sequence.
struct CalendarState {
  RunClock Clock;
  SelectedDate Selected;
};

// Which greeting line is written.
enum class GreetingForm { ClockDate, DateWord };

// Reads the system clock into a RunClock.
RunClock ReadRunClock();
// The greeting for the hour in either form ("Good Morning!  " / " Good Morning! ").
std::string_view GreetingFor(int hour, GreetingForm form);
// The time as form A writes it: " 9:05 AM", "12:00 PM", "9:05 PM".
std::string ClockTimeText(int hour, int minute);
// SelectedDate from the clock alone (the key from the clock's month and day).
SelectedDate DateFromClock(const RunClock& clock);
// Fixes SelectedDate (validating a date word) and writes the greeting line and the line after
// it; for a bad date word returns its user error and writes nothing.
MaybeUserError ShowRunDate(CalendarState& calendar, const RunOptions& options,
                          const std::vector<std::string>& words, system::ConsoleOut& out);

}  // namespace kalvo::calendar
