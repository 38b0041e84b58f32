#pragma once
// kalvo-db, the companion of the listing program for its event files: check, fix, add,
// import, export and init.
#include <string>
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

// Exit statuses: clean; findings or lines refused; bad usage or a file that cannot be read or written.
enum class ToolStatus { Clean = 0, Findings = 1, Failed = 2 };

// Runs one command on the words after the program name; the exit status.
int RunKalvoDb(const std::vector<std::string>& args, ToolOutput& output);
// The whole run: the command, then its report written out and checked; the exit status.
int KalvoDbMain(const std::vector<std::string>& args);

}  // namespace kalvo::db
