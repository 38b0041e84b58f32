#pragma once
// What standard output is, decided once at start, and the terminal left as it was found.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvo::system {

// All attributes off: the last bytes a coloured run leaves on a terminal.
inline constexpr std::string_view kResetAttributes = "\x1b[0m";

// The console the run writes to.
struct ConsoleKind {
  bool Terminal = false;  // standard output is a terminal
  bool Utf8 = false;      // the locale's character set is UTF-8
};

// Asks once: isatty on standard output, and the character set of the user's LC_CTYPE (the only
// part of the locale taken over: no case mapping, no number format). Remembers the answer for
// the terminal reset.
ConsoleKind ExamineConsole();
// Called with every piece of standard output before it is written (started) and after, with what
// was written (done): the reset needs to know whether a colour went out and whether the last byte
// ended a line, and the continue after a stop which colours are in force.
void NoteOutputStarted(std::string_view bytes);
void NoteOutputDone(std::string_view bytes);
// On a terminal that got a colour sequence: a line end unless the last byte was one, then ESC
// "[0m". Nothing on anything else. Safe in a signal handler; the results of the writes are
// ignored, as the stream may be the one that failed.
void ResetTerminal();
// The reset before the process stops (Ctrl-Z), with the colours then in force owed to the terminal.
void ResetTerminalForStop();
// After a continue: the owed colours, once the process has its terminal in the foreground (a job
// continued in the background leaves the shell's screen alone until it is brought back). Safe in
// a signal handler, like the reset.
void RestoreTerminalAfterStop();

// What the terminal shows text in: attributes 1 to 9 (bold, faint, ..., blink, ...) as bits 0 to
// 8, and the foreground and background colours by their own parameter (30-37 or 90-97, 40-47 or
// 100-107), 0 for the terminal's own.
struct Rendition {
  std::uint16_t Attributes = 0;
  std::uint8_t Foreground = 0;
  std::uint8_t Background = 0;
  bool operator==(const Rendition&) const = default;
};
// Follows the SGR sequences (ESC "[" parameters "m") in the bytes as a terminal does, a sequence
// cut between two pieces of output included.
struct ColourTracker {
  Rendition Current;   // after the last complete sequence
  Rendition Building;  // the sequence being read, applied as far as it goes
  enum class Stage : std::uint8_t { Text, Escape, Parameters } At = Stage::Text;
  int Parameter = 0;
  bool Ignored = false;   // not an SGR sequence: it changes nothing
  bool SkipRest = false;  // the rest of the sequence is beyond what the tracker follows
};
void TrackColours(ColourTracker& tracker, std::string_view bytes);
// Room for the longest sequence ColourSequence writes.
inline constexpr std::size_t kColourSequenceRoom = 40;
// ESC "[0;...m", the sequence that sets the rendition from a reset terminal, into room; its
// length, 0 for the terminal's own rendition. Safe in a signal handler.
std::size_t ColourSequence(const Rendition& rendition, char (&room)[kColourSequenceRoom]);

}  // namespace kalvo::system
