#pragma once
// What standard output is, decided once at start, and the terminal left as it was found.
#include <string_view>

namespace kalvo::system {

// The console the run writes to.
struct ConsoleKind {
  bool Terminal = false;  // standard output is a terminal
  bool Utf8 = false;      // the locale's character set is UTF-8
};

// Asks once: isatty on standard output, and the character set of the user's LC_CTYPE (the only
// part of the locale taken over: no case mapping, no number format). Remembers the answer for
// the terminal reset.
ConsoleKind ExamineConsole();
// Called with every piece of standard output before it is written (started) and after (done):
// the reset needs to know whether a colour went out and whether the last byte ended a line.
void NoteOutputStarted(std::string_view bytes);
void NoteOutputDone(std::string_view bytes);
// On a terminal that got a colour sequence: a line end unless the last byte was one, then ESC
// "[0m". Nothing on anything else. Safe in a signal handler; the results of the writes are
// ignored, as the stream may be the one that failed.
void ResetTerminal();

}  // namespace kalvo::system
