#pragma once
// kalvo-db import: entries of BSD calendar files merged into a directory's month files.
#include "command.h"

namespace kalvo::db {

extern const Command kImportCommand;

}  // namespace kalvo::db
