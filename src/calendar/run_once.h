#pragma once
// ONCE: the program file's time stamp remembers the last day the program ran.
#include "calendar/program_file.h"
#include "calendar/run_date.h"

namespace kalvo::calendar {

// What the run-once test decided.
enum class RunOnceVerdict { GoOn, AlreadyRanToday };

// Tests the program file's stamp against the clock's date; on a new day sets it to the clock's
// date and time (the second made even). A file not found means ONCE does nothing. A failed open
// or close of the found file ends the run through FatalErrorReport.
RunOnceVerdict CheckRunOnce(const RunClock& clock, const ProgramSearchPlaces& places);

}  // namespace kalvo::calendar
