#pragma once
// Standard output and standard input of the run, as the program sees its console.
#include <cstddef>
#include <string>
#include <string_view>

namespace kalvo::system {

// Standard output, byte for byte, lines ended by CR LF; held until Flush (before stdin reads, at exits).
struct ConsoleOut {
  int Fd = 1;  // tests aim it at a file of their own
  std::string Pending;
  bool Terminal = false;  // standard output is a terminal (asked once, at start)
  bool Utf8 = false;      // and the locale's character set is UTF-8
};

// Appends text without a line end.
void Write(ConsoleOut& out, std::string_view text);
// Appends one character.
void WriteChar(ConsoleOut& out, char c);
// Appends text and CR LF.
void WriteLine(ConsoleOut& out, std::string_view text);
// Appends CR LF.
void EndLine(ConsoleOut& out);
// Writes everything pending; a failed write ends the run through FatalErrorReport.
void Flush(ConsoleOut& out);

// Standard input, read a line at a time for the pause and for WAIT.
struct ConsoleIn {
  int Fd = 0;
  std::string Pending;    // bytes read past the end of the last line
  bool SkipLf = false;    // the last line ended in CR: one LF right after it belongs to it
  bool AtEnd = false;     // end of input seen: every later read returns at once
};

// Reads and discards one line: up to CR (with one LF after it) or LF, or the end of input.
// A read error ends the run through FatalErrorReport.
void SkipInputLine(ConsoleIn& in);

}  // namespace kalvo::system
