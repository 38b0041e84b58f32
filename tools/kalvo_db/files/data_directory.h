#pragma once
// Which data directory the commands work on when they are given none, and what is said of it.
#include <string>
#include <string_view>

#include "output/tool_output.h"

namespace kalvo::db {

// The directory the listing program would read its event files from, by the program's own rule
// (system::ChooseDataDirectory): KALVO's directory; else the current directory when it holds a
// month file (by its absolute path, so that a report names it); else the user's own data
// directory, and then the installed database, the first of them that can be entered; else the
// current directory.
struct DataDirectoryRead {
  std::string Dir;
  bool Installed = false;  // the installed database, reached as the last fall-back
};
DataDirectoryRead DataDirectoryToRead();
// The directory a command that writes works on when none is named: the one the program reads,
// unless that is the installed database, whose KALVO.OWN every user's listing shows: then the
// refusal is told (root must name it; a user is pointed to kalvo-db init) and false.
bool DataDirectoryToWrite(std::string_view command, std::string& dir, ToolOutput& output);
// After a write of path: a warning when it is the personal file of a directory that holds no
// month file, which the program will not read (it stops with "Missing KALVO.<MON>"), naming
// kalvo-db init, which adds them.
void WarnWithoutMonthFiles(const std::string& path, ToolOutput& output);

}  // namespace kalvo::db
