#pragma once
// Which data directory the commands work on when they are given none.
#include <string>

namespace kalvo::db {

// The directory the listing program would read its event files from, by the program's own rule
// (system::ChooseDataDirectory): KALVO's directory; else the current directory when it holds a
// month file; else the user's own data directory, and then the installed database, the first of
// them that can be entered; else the current directory.
std::string DataDirectoryToRead();

}  // namespace kalvo::db
