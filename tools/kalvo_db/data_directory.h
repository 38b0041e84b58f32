#pragma once
// Which data directory the commands work on when they are given none.
#include <string>

namespace kalvo::db {

// The directory the listing program would read its event files from: KALVO when it is set and not
// empty, else the current directory.
std::string DataDirectoryToRead();

}  // namespace kalvo::db
