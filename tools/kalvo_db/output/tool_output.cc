/*
 * Gathers the wording and the ending that a run's messages share. Text collects in a ToolOutput,
 * where Spill can empty the report early but leaves the errors alone, and failures come back as a
 * ToolStatus for the caller to combine.
 */
#include "output/tool_output.h"

#include <algorithm>
#include <cstring>

#include "system/environment.h"
#include "system/files.h"

namespace kalvo::db {

void Spill(ToolOutput& output) {
  if (output.SpillFd < 0 || output.Out.size() < 65536) return;
  int error = system::WriteAll(output.SpillFd, output.Out);
  if (error != 0 && output.SpillError == 0) output.SpillError = error;
  // The text is dropped even after a failed write, so the report does not pile up; the first error
  // is kept.
  output.Out.clear();
}

ToolStatus Worst(ToolStatus status, ToolStatus other) { return std::max(status, other); }

ToolStatus UsageError(ToolOutput& output, std::string_view command, const std::string& message) {
  output.Err += "kalvo-db: " + message + "\n";
  output.Err += "Try 'kalvo-db " + std::string(command) + (command.empty() ? "" : " ") + "--help'.\n";
  return ToolStatus::Failed;
}

void TellCannotRead(ToolOutput& output, const std::string& path, int error) {
  output.Err += "kalvo-db: cannot read " + path + ": " + ErrorText(error) + "\n";
}

std::string ErrorText(int error) { return std::strerror(error); }

std::string WhoIs(unsigned uid) {
  std::string name = system::UserName(uid);
  return name.empty() ? "uid " + std::to_string(uid) : name + " (uid " + std::to_string(uid) + ")";
}

std::string Plural(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // With three parts the second gets ", " before it and the last " and ", which gives "a, b and
    // c".
    joined += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return joined;
}

}  // namespace kalvo::db
