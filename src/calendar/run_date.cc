/*
 * Turns the run's clock reading into the selected date and writes the greeting line. ShowRunDate
 * drives the other helpers: it fills Selected from the Clock in CalendarState, then either prints
 * that date and time or lets ApplyDateArgument change the selection from a command word. Clock has
 * to be filled beforehand, because ShowRunDate only reads it.
 */
#include "calendar/run_date.h"

#include "calendar/date_argument.h"
#include "system/console_style.h"
#include "system/clock.h"

namespace kalvo::calendar {

RunClock ReadRunClock() {
  system::ClockReading now = system::ReadSystemClock();
  auto field = [](int value) { return static_cast<std::uint16_t>(value); };
  return {field(now.Year), field(now.Month),  field(now.Day),   field(now.DayOfWeek),
          field(now.Hour), field(now.Minute), field(now.Second)};
}

std::string_view GreetingFor(int hour, GreetingForm form) {
  bool clock_date = form == GreetingForm::ClockDate;
  if (hour < 12) return clock_date ? "Good Morning!  " : " Good Morning! ";
  if (hour < 18) return clock_date ? "Good Afternoon!  " : " Good Afternoon! ";
  return clock_date ? "Good Evening!  " : " Good Evening! ";
}

std::string ClockTimeText(int hour, int minute) {
  std::string text;
  if (hour < 12) {
    text = (hour < 10 ? " " : "") + std::to_string(hour);
  } else {
    // Afternoon hours get no padding, unlike morning ones: 9 gives " 9", while 21 gives "9".
    text = std::to_string(hour == 12 ? 12 : hour - 12);
  }
  text += ':';
  // Tens and units are written separately to keep the leading zero: minute 5 gives "05".
  text += static_cast<char>('0' + minute / 10);
  text += static_cast<char>('0' + minute % 10);
  text += hour < 12 ? " AM" : " PM";
  return text;
}

SelectedDate DateFromClock(const RunClock& clock) {
  SelectedDate date;
  date.Month = static_cast<std::int16_t>(clock.Month);
  date.Day = static_cast<std::int16_t>(clock.Day);
  date.Year = static_cast<std::int16_t>(clock.Year);
  date.YearText = std::to_string(date.Year);
  // Both numbers must stay below 100 to give digits; March 7 becomes "0307".
  date.Key = {static_cast<char>('0' + date.Month / 10), static_cast<char>('0' + date.Month % 10),
              static_cast<char>('0' + date.Day / 10), static_cast<char>('0' + date.Day % 10)};
  return date;
}

MaybeUserError ShowRunDate(CalendarState& calendar, const RunOptions& options, const std::vector<std::string>& words,
                           system::ConsoleOut& out) {
  const RunClock& clock = calendar.Clock;
  SelectedDate& selected = calendar.Selected;
  selected = DateFromClock(clock);
  if (options.UseSystemDate) {
    system::Write(out, GreetingFor(clock.Hour, GreetingForm::ClockDate));
    system::Write(out, "Today is ");
    // The remainder keeps the index inside the seven names whatever weekday number the clock
    // holds.
    system::Write(out, DayNames[clock.DayOfWeek % 7]);
    system::Write(out, ", ");
    system::Write(out, MonthNames[selected.Month]);
    system::Write(out, " " + std::to_string(selected.Day) + ", " + std::to_string(clock.Year));
    system::Write(out, " and it's ");
    system::WriteLine(out, ClockTimeText(clock.Hour, clock.Minute));
  } else {
    // DateArgIndex counts from 1, so 1 picks words[0]. It must lie within 1 and words.size(), as
    // the indexing checks nothing.
    const std::string& word = words[static_cast<std::size_t>(options.DateArgIndex - 1)];
    // This comes before the first write, so a refused word leaves the console untouched.
    if (MaybeUserError error = ApplyDateArgument(word, selected)) return error;
    system::WriteStyle(out, options.NoColor, system::kWhiteOnRed);
    system::Write(out, GreetingFor(clock.Hour, GreetingForm::DateWord));
    system::Write(out, "  Checking for History of ");
    system::Write(out, MonthNames[selected.Month]);
    system::Write(out, " " + std::to_string(selected.Day) + " ");
    system::WriteStyle(out, options.NoColor, system::kBlackBackground);
    system::EndLine(out);
  }
  system::WriteStyle(out, options.NoColor, system::kRedOnBlack);
  system::EndLine(out);
  return std::nullopt;
}

}  // namespace kalvo::calendar
