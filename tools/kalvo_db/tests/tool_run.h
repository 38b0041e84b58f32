#pragma once
// Runs kalvo-db's commands in the test process, or the built kalvo-db as a process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"
#include "tool.h"

namespace kalvo::db::testing {

// The two closing lines that end every canonical event file.
inline const std::string kClosing = "zzzzzzzzzz\r\nzzzzzzzzzz\r\n";

// What one command gave back.
struct ToolRun {
  int Status = -1;
  std::string Out, Err;
};

// Runs one command line (the words after "kalvo-db").
inline ToolRun RunTool(const std::vector<std::string>& args) {
  ToolOutput output;
  ToolRun run;
  run.Status = static_cast<int>(RunKalvoDb(args, output));
  run.Out = output.Out;
  run.Err = output.Err;
  return run;
}

// A run of the built kalvo-db as a whole process (the words after "kalvo-db"), with the base
// environment, for a test to adjust before it starts it.
inline kalvo::testing::ProgramRun ToolProcess(const std::vector<std::string>& args) {
  kalvo::testing::ProgramRun run;
  run.Program = KALVO_DB_PATH;
  run.Args = args;
  run.Env = kalvo::testing::BaseEnvironment();
  return run;
}

// Runs the built kalvo-db as a whole process, as ToolProcess sets it up.
inline kalvo::testing::ProgramResult RunToolProcess(const std::vector<std::string>& args) {
  return kalvo::testing::RunWhole(ToolProcess(args));
}

// The listing program's whole output for one day from the files in dir, without colours or pauses,
// on a fixed morning; a run that does not end with status 0 fails the test.
inline std::string ListDayByProgram(const std::string& dir, const std::string& date_word) {
  kalvo::testing::ProgramRun run;
  run.Program = TEST_PROGRAM_PATH;
  run.Args = {date_word, "NOCOLOR", "NOPAUSE"};
  run.Env = kalvo::testing::BaseEnvironment();
  run.Env["KALVO"] = dir;
  run.Env["KALVO_TEST_CLOCK"] = "1991-12-16 08:30:00";
  kalvo::testing::ProgramResult result = kalvo::testing::RunWhole(run);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  return result.Stdout;
}

// The report lines that hold a word such as "warning:".
inline std::vector<std::string> LinesWith(const std::string& text, const std::string& word) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (line.find(word) != std::string::npos) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

}  // namespace kalvo::db::testing
