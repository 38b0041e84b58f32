#pragma once
// The two event files of a run: opening, the block that names them, and their merged reading.
#include <array>
#include <cstddef>
#include <cstdint>

#include "calendar/run_date.h"
#include "events/event_format.h"
#include "events/text_stream.h"
#include "shared/user_error.h"
#include "system/console_out.h"

namespace kalvo::events {

// What the event files keep for the whole run: one instance, owned by the run sequence.
struct EventsState {
  std::array<char, 9> MonthFileName = {'K', 'A', 'L', 'V', 'O', '.', 'X', 'X', 'X'};
  TextStream MonthFile, OwnFile;
  std::array<char, kEventBufferSize> MonthBuffer{}, OwnBuffer{};
  LineBuffer MonthLine, OwnLine, CurrentLine;
  MergeKey MonthKey = kBlankKey, OwnKey = kBlankKey;
  bool OwnPresent = false;
  bool EndOfData = false;
  bool MonthHeaderShown = false, OwnHeaderShown = false;
  // Where the month buffer's text stops, the first Ctrl-Z after Position or Fill, found once per
  // buffer by the merge's fast step; null whenever a general step may have refilled the buffer.
  const char* MonthTextEnd = nullptr;
  // The CRs of the month buffer's text from the word holding Position up to MonthTextEnd: bit b
  // of word w stands for byte 64 w + b of the buffer, and the words past the text are zero.
  // Marked once per buffer by the pass over turned-away lines; MonthCrsMarked falls with
  // MonthTextEnd.
  std::array<std::uint64_t, kEventBufferSize / 64 + 3> MonthCrs{};
  bool MonthCrsMarked = false;
};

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
