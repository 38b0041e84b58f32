#pragma once
// What every kalvo-db command is made of, and the words its reports share.
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "tool.h"

namespace kalvo::db {

// One command: its name, its help, the words it takes, and the run on what was read of them.
struct Command {
  std::string_view Name;
  std::string_view Help;
  ArgumentRules Rules;
  int (*Run)(const Arguments& args, ToolOutput& output);
};

// The worse of a status so far and another.
int Worst(int status, ToolStatus other);
// Tells a usage error and how to get help (for the tool when command is empty); status 2.
int UsageError(ToolOutput& output, std::string_view command, const std::string& message);
// Tells that a file cannot be read, with the errno's text.
void TellCannotRead(ToolOutput& output, const std::string& path, int error);
// "1 file", "2 files".
std::string Plural(int n, std::string_view one, std::string_view many);
// "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string>& parts);

}  // namespace kalvo::db
