#pragma once
// The selected date and the names its greeting and messages are written with, beneath the run
// date and the date word that both use them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalvo::calendar {

// The date whose events are listed.
struct SelectedDate {
  std::int16_t Month = 0, Day = 0, Year = 0;
  std::array<char, 4> Key = {'0', '0', '0', '0'};  // MMDD
  std::string YearText;                            // the year in decimal
};

// Sunday first, indexed by RunClock.DayOfWeek.
inline constexpr std::array<std::string_view, 7> DayNames = {
    "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Index 1..12; entry 0 is unused.
inline constexpr std::array<std::string_view, 13> MonthNames = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

}  // namespace kalvo::calendar
