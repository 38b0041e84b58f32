/*
 * Writes the help text to the console output, for a plain request as well as after an error. It
 * only appends to the output: flushing, returning to the start directory and exiting are left to
 * the caller.
 */
#include "run/help_screen.h"

#include <array>
#include <string_view>

#include "system/console_style.h"

namespace kalvo::run {

namespace {
// The size must match the number of lines: a count too large would leave empty entries, each
// printed as a lone tab.
constexpr std::array<std::string_view, 11> kOptionLines = {
    "  9999    - MMDD format alternate date (4 digits!)",
    "  CLEAR   - to Clear the display before starting",
    "  WAIT    - to Pause at the end of the program",
    "  ONCE    - quits if already run once today",
    "  HELP    - for Help - you're lookin' at it!",
    "  NOCOLOR - don't use ANSI escape sequences, etc",
    "  NOWARN  - no message about <Ctrl-S/Q> & <Ctrl-C>",
    "  LINE43  - use 43-lines/page (for EGA displays)",
    "  LINE50  - use 50-lines/page (for VGA displays)",
    "  NOPAUSE - don't \"paginate\" - ignore LINE43/50",
    "  =dir    - \"dir\" = Pathname for KALVO.XXX files",
};
}  // namespace

void WriteHelpScreen(system::ConsoleOut& out, const std::vector<std::string>& words, ExitCode code, bool no_color) {
  if (code != ExitCode::Ok && !words.empty()) {
    system::EndLine(out);
    system::Write(out, "Parameters from Command Line = \"");
    for (const std::string& word : words) {
      // With two or more words a space precedes each one, the first included: "A" and "B" echo as
      // " A B", while a single "A" echoes as "A".
      if (words.size() >= 2) system::WriteChar(out, ' ');
      system::Write(out, word);
    }
    system::WriteLine(out, "\"");
  }
  system::EndLine(out);
  system::WriteLine(out, " >>> \"KALVO/PC II\" 1.0 - Help screen <<< ");
  // No later sequence here ends this colour, so it stays on past the last line.
  if (!no_color) system::Write(out, system::kBoldWhiteOnBlack);
  system::EndLine(out);
  system::WriteLine(out, "\tParameters are:");
  for (std::string_view line : kOptionLines) {
    system::WriteChar(out, '\t');
    system::WriteLine(out, line);
  }
  system::EndLine(out);
  system::WriteLine(out, "\tYou can use the DOS environment string \"KALVO\" to pass");
  system::WriteLine(out, "\ta different sub-directory name to find KALVO.XXX files.");
  system::Write(out, "\ti.e.: SET KALVO=E:\\BIN\\KALVO before running KALVO/PC II");
}

}  // namespace kalvo::run
