#pragma once
// kalvo-db fix: each event file rewritten in canonical form, the old one kept as FILE.bak.
#include "commands/command.h"

namespace kalvo::db {

extern const Command kFixCommand;

}  // namespace kalvo::db
