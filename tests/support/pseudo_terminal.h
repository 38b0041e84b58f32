#pragma once
// Runs a program with a pseudo-terminal as its standard input and output, as a user at a terminal
// would: the program is the foreground job of a small shell that holds the terminal's session. The
// terminal is in raw mode, so the bytes read back are the bytes written (no CR added, nothing
// echoed), except that Ctrl-C, Ctrl-\ and Ctrl-Z still send SIGINT, SIGQUIT and SIGTSTP, as the
// keys do, and a job that writes while in the background is stopped (SIGTTOU).
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace kalvo::testing {

// What the shell does with the job once it has stopped (and taken the terminal back, as shells do).
enum class JobControl { None, Foreground, Background };  // nothing, `fg`, `bg`

// What is done, and when: as soon as the output holds the text and the program has stopped at
// least AfterStops times.
struct TypedInput {
  std::string WhenOutputHas;
  std::string Keys;                   // typed
  int Signal = 0;                     // sent to the program with kill, as from another terminal
  JobControl Job = JobControl::None;  // what the shell does
  std::size_t AfterStops = 0;
};

// How one run on a terminal is set up.
struct TerminalRun {
  std::string Program;
  std::vector<std::string> Args;
  std::map<std::string, std::optional<std::string>> Env;  // nullopt: removed
  std::string Cwd;                                       // empty: the test's own
  std::vector<TypedInput> Typing;                        // in order
  std::string StdinPath;  // standard input opened on this path instead (a directory makes reads fail)
  // The program left in the shell's process group, as one that a terminal emulator starts with no
  // shell: the group is orphaned, and Ctrl-Z does not stop it, as nothing could continue it.
  bool Orphaned = false;
  std::vector<int> IgnoredSignals;  // ignored from the start, as under nohup
  int TimeoutSeconds = 20;
};

// Runs it to its end; Stdout is everything the terminal received. A SIGQUIT leaves no core file.
ProgramResult RunOnTerminal(const TerminalRun& run);

}  // namespace kalvo::testing
