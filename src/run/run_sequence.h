#pragma once
// The run from start to end, and the named ways it ends.
#include <string>
#include <vector>

#include "events/event_files.h"
#include "run/options.h"
#include "system/console_out.h"
#include "system/directories.h"

namespace kalvo::run {

// What the run sequence keeps for the whole run besides the subsystems' states.
struct RunState {
  std::string DataDir;  // KALVO, cut to 64 characters
  system::SavedDirectory StartDir;
  std::vector<std::string> Words;
  RunOptions Options;
  system::ConsoleOut Out;
  system::ConsoleIn In;
};

// The longest KALVO value used.
inline constexpr std::size_t kDataDirLimit = 64;

// Returns to the start directory when KALVO or an "=dir" word moved away from it.
void RestoreStartDir(RunState& run);
// The help screen, the return to the start directory, and the exit with the code.
[[noreturn]] void ShowHelpAndExit(RunState& run, ExitCode code);
// The --version line, the return to the start directory, and the exit with 0.
[[noreturn]] void ShowVersionAndExit(RunState& run);
// Applies every command-line word to the options; HELP, --version and a failed "=dir" end the run.
void ParseCommandLine(RunState& run);
// The screen clear, the banner line and the empty lines around it.
void ShowBanner(const RunOptions& options, system::ConsoleOut& out);
// Closes the event files, prints the closing line, waits with WAIT, returns, and exits with 0.
[[noreturn]] void FinishRun(RunState& run, events::EventsState& events);
// The whole run of the program, from the words and the environment to the exit.
[[noreturn]] void RunProgram(int argc, const char* const* argv);

}  // namespace kalvo::run
