#pragma once
// kalvo-db import: address books and calendars into the personal file, BSD calendar files into the
// month files, each entry only where it is not there yet.
#include "commands/command.h"

namespace kalvo::db {

extern const Command kImportCommand;

}  // namespace kalvo::db
