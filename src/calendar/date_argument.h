#pragma once
// The MMDD date word: its tests, in order, and their messages.
#include <string>
#include <string_view>

#include "calendar/dates.h"
#include "shared/user_error.h"

namespace kalvo::calendar {

// The outcome of the tests on one date word.
struct DateWordCheck {
  ExitCode Code = ExitCode::Ok;
  std::string Message;  // the whole message line without its line end; empty when Ok
  std::int16_t Month = 0, Day = 0;
};

// Runs the tests on a date word; the first that fails gives the code and the message.
DateWordCheck CheckDateWord(std::string_view word);
// Validates the date word: on success sets Month, Day and Key of the selected date; otherwise
// returns the user error of the first test that fails, and writes nothing.
MaybeUserError ApplyDateArgument(std::string_view word, SelectedDate& selected);

}  // namespace kalvo::calendar
