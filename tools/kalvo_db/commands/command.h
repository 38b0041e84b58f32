#pragma once
// What every kalvo-db command is made of.
#include <string_view>

#include "commands/arguments.h"
#include "output/tool_output.h"

namespace kalvo::db {

// One command: its name, its help, the words it takes, and the run on what was read of them.
struct Command {
  std::string_view Name;
  std::string_view Help;
  ArgumentRules Rules;
  ToolStatus (*Run)(const Arguments& args, ToolOutput& output);
};

}  // namespace kalvo::db
