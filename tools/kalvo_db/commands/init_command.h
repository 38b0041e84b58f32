#pragma once
// kalvo-db init: a personal data directory made from the installed database in one command.
#include "commands/command.h"

namespace kalvo::db {

extern const Command kInitCommand;

}  // namespace kalvo::db
