#pragma once
// The run from start to end, and the named ways it ends.
#include <string>
#include <vector>

#include "events/event_files.h"
#include "run/options.h"
#include "shared/user_error.h"
#include "system/console_out.h"
#include "system/directories.h"

namespace kalvo::run {

// What the run sequence keeps for the whole run besides the subsystems' states.
struct RunState {
  std::string DataDir;  // KALVO, cut to 64 characters, or the fall-back entered instead
  system::SavedDirectory StartDir;
  std::vector<std::string> Words;
  RunOptions Options;
  system::ConsoleOut Out;
  system::ConsoleIn In;
};

// Returns to the start directory when KALVO or an "=dir" word moved away from it.
void RestoreStartDir(RunState& run);
// The help screen, the return to the start directory, and the exit with the code.
[[noreturn]] void ShowHelpAndExit(RunState& run, ExitCode code);
// The one way a user error ends the run: its line, then the help screen with its status.
[[noreturn]] void ShowUserErrorAndExit(RunState& run, const UserError& error);
// The --version line, the return to the start directory, and the exit with 0.
[[noreturn]] void ShowVersionAndExit(RunState& run);
// Changes to the data directory when KALVO names one; its failure is the user error DataDirFailed.
MaybeUserError EnterDataDir(RunState& run);
// Applies every command-line word to the options; HELP and --version end the run, and a failed
// "=dir" change is the user error DirOptionFailed, which ends the option loop there.
MaybeUserError ParseCommandLine(RunState& run);
// The screen clear, the banner line and the empty lines around it.
void ShowBanner(const RunOptions& options, system::ConsoleOut& out);
// Closes the event files, prints the closing line, waits with WAIT, returns, and exits with 0.
[[noreturn]] void FinishRun(RunState& run, events::EventsState& events);
// The whole run of the program, from the words and the environment to the exit.
[[noreturn]] void RunProgram(int argc, const char* const* argv);

}  // namespace kalvo::run
