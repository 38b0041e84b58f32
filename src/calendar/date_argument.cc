/*
 * Turns a date word into a month and day, or into an error whose message opens with the quoted
 * word. ApplyDateArgument relies on CheckDateWord for the verdict and reads the word's characters
 * only after it passes. The tests build on one another, so their order matters.
 */
#include "calendar/date_argument.h"

#include <utility>

namespace kalvo::calendar {

namespace {
DateWordCheck Fail(std::string_view word, ExitCode code, std::string_view text) {
  DateWordCheck check;
  check.Code = code;
  check.Message.append("\"").append(word).append("\"").append(text);
  return check;
}
}  // namespace

DateWordCheck CheckDateWord(std::string_view word) {
  if (word.size() != 4) {
    return Fail(word, ExitCode::BadDateFormat, " is not in MMDD month/date format.  Example: Dec. 25 = 1225");
  }
  for (char c : word) {
    if (c < '0' || c > '9') {
      return Fail(word, ExitCode::DateNotNumeric, " for MMDD is not numeric.  Example: Dec. 25 = 1225");
    }
  }
  // Exactly four digits remain here, so "1225" gives month 12 and day 25, and neither number can
  // exceed 99.
  auto month = static_cast<std::int16_t>((word[0] - '0') * 10 + (word[1] - '0'));
  auto day = static_cast<std::int16_t>((word[2] - '0') * 10 + (word[3] - '0'));
  if (month > 12 || day > 31) {
    return Fail(word, ExitCode::InvalidDate, " is not a valid date in MMDD format. Example: Dec. 25 = 1225");
  }
  // With months above 12 already refused, MonthNames is indexed only by 2, 4, 6, 9 or 11. "0231"
  // stops here, while "0230" goes on to the February test.
  bool short_month = month == 4 || month == 6 || month == 9 || month == 11 || month == 2;
  if (short_month && day > 30) {
    DateWordCheck check = Fail(word, ExitCode::InvalidDate, " There is no 31st day in ");
    check.Message.append(MonthNames[month]).append("!");
    return check;
  }
  // February 29 passes in every year: the date word carries no year to test.
  if (month == 2 && day > 29) return Fail(word, ExitCode::InvalidDate, " There is no 30th day in February!");
  // Zeros pass the upper limits above: "0015" and "0400" both end here.
  if (month == 0 || day == 0) return Fail(word, ExitCode::InvalidDate, " Month and/or day cannot by Zero!");
  DateWordCheck check;
  check.Month = month;
  check.Day = day;
  return check;
}

MaybeUserError ApplyDateArgument(std::string_view word, SelectedDate& selected) {
  DateWordCheck check = CheckDateWord(word);
  if (check.Code != ExitCode::Ok) return UserError{check.Code, std::move(check.Message)};
  selected.Month = check.Month;
  selected.Day = check.Day;
  selected.Key = {word[0], word[1], word[2], word[3]};
  return std::nullopt;
}

}  // namespace kalvo::calendar
