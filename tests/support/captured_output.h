#pragma once
// A file for a ConsoleOut to write to, for output longer than what it holds back before a flush.
#include <string>

namespace kalvo::testing {

// Creates (or empties) the file at path and keeps it open for writing until destroyed.
struct CapturedOutput {
  explicit CapturedOutput(std::string path);
  ~CapturedOutput();
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  // Everything written to Fd so far.
  std::string Bytes() const;
  std::string Path;
  int Fd = -1;
};

}  // namespace kalvo::testing
