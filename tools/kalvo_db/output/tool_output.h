#pragma once
// The words every part of kalvo-db shares: what a run writes, how it ends, and the pieces its
// messages are made of. On the standard library and system/ alone: nothing of the tool.
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// What a run writes: its report for standard output and its errors for standard error.
struct ToolOutput {
  std::string Out;
  std::string Err;
  int SpillFd = -1;    // where a long report goes on the way (the whole run's standard output); -1: kept
  int SpillError = 0;  // the first write there that failed
};

// Writes out the report so far when it has grown and the run writes as it goes.
void Spill(ToolOutput& output);

// How a run ends, in the order of how bad: clean; findings or lines refused; bad usage or a file
// that cannot be read or written. The numbers are the exit statuses.
enum class ToolStatus { Clean = 0, Findings = 1, Failed = 2 };

// The worse of two.
ToolStatus Worst(ToolStatus status, ToolStatus other);
// Tells a usage error and how to get help (for the tool when command is empty); Failed.
ToolStatus UsageError(ToolOutput& output, std::string_view command, const std::string& message);
// Tells that a file cannot be read, with the errno's text.
void TellCannotRead(ToolOutput& output, const std::string& path, int error);
// The text of an errno.
std::string ErrorText(int error);
// A user as a message names one: "nobody (uid 65534)", or "uid 4101" for a user without a name.
std::string WhoIs(unsigned uid);
// "1 file", "2 files".
std::string Plural(int n, std::string_view one, std::string_view many);
// "a", "a and b", "a, b and c".
std::string Joined(const std::vector<std::string>& parts);

}  // namespace kalvo::db
