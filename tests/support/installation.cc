/*
 * Sets up a private copy of the program with its own data directory, prepares runs of it, and
 * records the tree as text so that a test can compare it before and after a run.
 */
#include "support/installation.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace kalvo::testing {

namespace fs = std::filesystem;

// Root is declared first in the struct, so the directory exists before both paths are derived from
// it.
Installation::Installation() : Program(Root / "bin/VUDORER2.EXE"), Data(Root / "data") {
  CopyTree(TEST_PROGRAM_PATH, Program);
  fs::create_directories(Data);
  // mkdtemp makes the root private to its owner; another user must reach the program and the data.
  fs::permissions(Root.Path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
}

ProgramRun Installation::Run(const std::vector<std::string>& words) const {
  ProgramRun run;
  run.Program = Program;
  run.Args = words;
  run.Env = BaseEnvironment();
  run.Env["KALVO"] = Data;
  run.Env["KALVO_TEST_CLOCK"] = kInstallationClock;
  run.Cwd = Root.Path;
  return run;
}

std::optional<unsigned> UnprivilegedUser() {
  if (::geteuid() == 0) return 65534u;
  return std::nullopt;
}

std::string RecordTree(const std::string& root, const std::string& except_time_of) {
  std::string record;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // symlink_status looks at a link itself, so a dangling one is recorded too. Links leave the
    // loop early because last_write_time would follow them to the target.
    fs::file_status status = entry.symlink_status();
    record += entry.path().string();
    record += " type " + std::to_string(static_cast<int>(status.type()));
    record += " mode " + std::to_string(static_cast<unsigned>(status.permissions()));
    if (status.type() == fs::file_type::symlink) {
      record += " -> " + fs::read_symlink(entry.path()).string() + "\n";
      continue;
    }
    // The excepted entry loses only its time; its mode, size and bytes still count.
    if (entry.path() != except_time_of) {
      auto time = fs::last_write_time(entry.path()).time_since_epoch();
      record += " mtime " + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
    }
    if (status.type() == fs::file_type::regular) {
      record += " size " + std::to_string(fs::file_size(entry.path()));
      record += " bytes " + ReadFileBytes(entry.path().string());
    }
    record += "\n";
  }
  return record;
}

std::string DecemberRecords(int count) {
  std::string lines;
  char line[64];
  for (int i = 0; i < count; ++i) {
    // Counts year and number up together: i = 0 gives "S12161800 Event number 000", i = 59 gives
    // "S12161859 Event number 059".
    std::snprintf(line, sizeof line, "S1216%04d Event number %03d\r\n", 1800 + i, i);
    lines += line;
  }
  // A month file alone never has its last two lines examined.
  return lines + "S1231     not examined\r\nS1231     never delivered\r\n";
}

}  // namespace kalvo::testing
