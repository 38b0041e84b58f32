#pragma once
// The help screen, through which HELP and every user error end the run.
#include <string>
#include <vector>

#include "run/options.h"
#include "system/console_out.h"

namespace kalvo::run {

// Writes the help screen: the parameter echo for an error with words, the header, the options and
// the KALVO lines; the last line has no line end.
void WriteHelpScreen(system::ConsoleOut& out, const std::vector<std::string>& words, ExitCode code, bool no_color);

}  // namespace kalvo::run
