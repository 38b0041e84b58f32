#pragma once
// kalvo-db check: what the listing program will get wrong in each event file, as FILE:LINE findings.
#include "commands/command.h"

namespace kalvo::db {

extern const Command kCheckCommand;

}  // namespace kalvo::db
