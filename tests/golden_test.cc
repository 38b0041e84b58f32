// Whole runs of the program against typed expectations: one directory per case under tests/golden.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "support/expected_bytes.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::testing {
namespace {

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code unreadable;  // an unreadable folder holds no cases
  for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR, unreadable)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A case: words (one per line), clock, data/, optional stdin, env (NAME=VALUE or -NAME; {case}
// stands for the case's copy), cwd (relative to the copy), expected, status.
class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, MatchesByteForByte) {
  const std::string source = std::string(GOLDEN_DIR) + "/" + GetParam();
  TempDir copy;
  CopyTree(source, copy.Path);
  CopyTree(TEST_PROGRAM_PATH, copy / "bin/VUDORER2.EXE");

  ProgramRun run;
  run.Program = copy / "bin/VUDORER2.EXE";
  run.Args = LinesOf(ReadFileBytes(source + "/words"));
  run.Env = BaseEnvironment();
  run.Env["KALVO"] = copy / "data";
  std::string clock = Trimmed(ReadFileBytes(source + "/clock"));
  run.Env["KALVO_TEST_CLOCK"] = clock.empty() ? "1991-12-16 10:00:00" : clock;
  // The bytes of a pipe in the C locale are the contract; a case names another locale in its env.
  run.Env["LC_ALL"] = "C";
  for (const std::string& line : LinesOf(ReadFileBytes(source + "/env"))) {
    if (line.empty()) continue;
    if (line[0] == '-') {
      run.Env[line.substr(1)] = std::nullopt;
    } else {
      std::size_t eq = line.find('=');
      run.Env[line.substr(0, eq)] = Replaced(line.substr(eq + 1), "{case}", copy.Path);
    }
  }
  std::string cwd = Trimmed(ReadFileBytes(source + "/cwd"));
  run.Cwd = cwd.empty() ? copy.Path : copy / cwd;
  if (PathExists(source + "/stdin")) run.Stdin = ReadFileBytes(source + "/stdin");

  ProgramResult result = RunWhole(run);
  ASSERT_FALSE(result.TimedOut);
  std::string expected = DecodeExpected(ReadFileBytes(source + "/expected"));
  EXPECT_EQ(expected, result.Stdout) << DescribeMismatch(expected, result.Stdout);
  std::string status = Trimmed(ReadFileBytes(source + "/status"));
  EXPECT_EQ(status.empty() ? 0 : std::stoi(status), result.Status);
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(CaseNames()), [](const auto& info) {
  std::string name = info.param;
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
});

}  // namespace
}  // namespace kalvo::testing
