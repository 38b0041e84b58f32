#pragma once
// The two event files of a run: opening, the block that names them, and their merged reading.
#include <array>
#include <cstddef>

#include "calendar/run_date.h"
#include "events/event_format.h"
#include "events/events_state.h"
#include "shared/user_error.h"
#include "system/console_out.h"

namespace kalvo::events {

// The month file's name for a month 1..12: KALVO.JAN .. KALVO.DEC.
std::array<char, 9> MonthFileNameFor(int month);
// Whether the current directory holds a month file, which makes it a data directory.
bool HoldsMonthFile();
// Opens the month file and the personal file and reads their first lines. A month file that
// cannot be opened is the user error MissingMonthFile, and nothing is written.
MaybeUserError OpenEventFiles(EventsState& events, const calendar::SelectedDate& selected, bool sharing_available);
// Writes the block that names the files, consuming their header lines; returns how many lines
// of it stand for header lines (or for a file's description in their place), for the page count.
std::size_t ShowFileHeaders(EventsState& events, const calendar::SelectedDate& selected, system::ConsoleOut& out);
// Delivers the next line of the merged stream into CurrentLine; may set EndOfData.
void NextRecord(EventsState& events);
// Closes both files; a failed close ends the run through FatalErrorReport.
void CloseEventFiles(EventsState& events);

}  // namespace kalvo::events
