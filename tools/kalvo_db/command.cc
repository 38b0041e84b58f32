/*
 * Small helpers that the commands share for combining exit statuses and wording their messages;
 * they hold no state.
 */
#include "command.h"

#include <algorithm>

#include "file_store.h"

namespace kalvo::db {

// Relies on the ToolStatus values rising with severity: a later Findings cannot lower an earlier
// Failed.
int Worst(int status, ToolStatus other) { return std::max(status, static_cast<int>(other)); }

int UsageError(ToolOutput& output, std::string_view command, const std::string& message) {
  output.Err += "kalvo-db: " + message + "\n";
  output.Err += "Try 'kalvo-db " + std::string(command) + (command.empty() ? "" : " ") + "--help'.\n";
  return static_cast<int>(ToolStatus::Failed);
}

void TellCannotRead(ToolOutput& output, const std::string& path, int error) {
  output.Err += "kalvo-db: cannot read " + path + ": " + ErrorText(error) + "\n";
}

std::string Plural(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // With three parts the separators are "", ", " and " and "; with two, the second already gets
    // " and ".
    joined += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return joined;
}

}  // namespace kalvo::db
