#pragma once
// kalvo-db export: the event files of a data directory as one iCalendar file.
#include "commands/command.h"

namespace kalvo::db {

extern const Command kExportCommand;

}  // namespace kalvo::db
