#pragma once
// kalvo-db add: one entry inserted at its sorted place in an event file.
#include "commands/command.h"

namespace kalvo::db {

extern const Command kAddCommand;

}  // namespace kalvo::db
