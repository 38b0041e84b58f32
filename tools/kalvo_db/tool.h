#pragma once
// kalvo-db, the companion of the listing program for its event files: check, fix, add,
// import, export and init.
#include <string>
#include <vector>

#include "output/tool_output.h"

namespace kalvo::db {

// Runs one command on the words after the program name.
ToolStatus RunKalvoDb(const std::vector<std::string>& args, ToolOutput& output);
// The whole run: the command, then its report written out and checked; the exit status.
int KalvoDbMain(const std::vector<std::string>& args);

}  // namespace kalvo::db
