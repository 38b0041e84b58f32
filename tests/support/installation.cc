#include "support/installation.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

namespace kalvo::testing {

namespace fs = std::filesystem;

namespace {

constexpr fs::perms kEveryoneMayRun = fs::perms(0755);

// Copies a built program to a path under root and lets every user reach and run the copy: mkdtemp
// makes root private to its owner, and the build tree's modes follow its builder's umask.
std::string CopyForEveryone(const std::string& built, const TempDir& root, const std::string& relative) {
  std::string copy = root / relative;
  CopyTree(built, copy);
  for (fs::path step = copy; step.string().size() >= root.Path.size(); step = step.parent_path()) {
    fs::permissions(step, kEveryoneMayRun);
  }
  return copy;
}

}  // namespace

Installation::Installation() : Program(CopyForEveryone(TEST_PROGRAM_PATH, Root, "bin/VUDORER2.EXE")), Data(Root / "data") {
  MakeDirectory(Data, 0755);
}

ProgramCopy::ProgramCopy(const std::string& built)
    : Path(CopyForEveryone(built, Root, "bin/" + fs::path(built).filename().string())) {}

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

std::string MissingSecondUser() {
  static const bool missing = [] {
    if (::geteuid() != 0) return false;
    TempDir probe;
    if (::chown(probe.Path.c_str(), 65534, 65534) != 0) return true;
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 ? 0 : 1);
    int status = 0;
    return pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }();
  return missing ? "needs a second user: root here may not become or give files to nobody (65534)" : "";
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
