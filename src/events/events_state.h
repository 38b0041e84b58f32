#pragma once
// What the event files keep for the whole run.
#include <array>

#include "events/event_format.h"
#include "events/month_scan.h"
#include "events/text_stream.h"

namespace kalvo::events {

// What the event files keep for the whole run: one instance, owned by the run sequence.
// Its two buffers come last and have no initialiser, so that a run touches only the pages it
// reads into. What lies past a fill counts for nothing, as an older fill's bytes there do not;
// the month buffer's bytes past its 16 KB, which end its scan, OpenEventFiles zeroes (Forget).
struct EventsState {
  std::array<char, 9> MonthFileName = {'K', 'A', 'L', 'V', 'O', '.', 'X', 'X', 'X'};
  TextStream MonthFile, OwnFile;
  LineBuffer MonthLine, OwnLine, CurrentLine;
  MergeKey MonthKey = kBlankKey, OwnKey = kBlankKey;
  bool OwnPresent = false;
  bool EndOfData = false;
  bool MonthHeaderShown = false, OwnHeaderShown = false;
  MonthScan Scan;  // the month file's buffer, and what the fast month scan has found in it
  std::array<char, kEventBufferSize> OwnBuffer;  // the month file's is Scan.Buffer
};

}  // namespace kalvo::events
