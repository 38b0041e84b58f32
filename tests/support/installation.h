#pragma once
// A copy of the test program with a data directory of its own, where every user may look, for the
// whole runs that need another user, many runs at once, or a record of every file afterwards.
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::testing {

// The clock of these runs: Monday 16 December 1991, 10:00.
inline constexpr const char* kInstallationClock = "1991-12-16 10:00:00";

// bin/VUDORER2.EXE (the test program) and an empty data/, under a root searchable by everyone.
struct Installation {
  Installation();
  TempDir Root;
  std::string Program;  // Root/bin/VUDORER2.EXE
  std::string Data;     // Root/data
  // A run of the copy with these words, KALVO at data/, the clock pinned, started from the root.
  ProgramRun Run(const std::vector<std::string>& words) const;
};

// A built program (kalvo-db, say) copied to bin/ under a root of its own that every user may enter:
// another user may not reach the build tree (a clone inside root's home or a `mktemp -d`
// directory), so a run as another user starts this copy.
struct ProgramCopy {
  explicit ProgramCopy(const std::string& built);
  TempDir Root;
  std::string Path;  // Root/bin/<the built program's name>
};

// The user whose permission bits hold: nobody (65534) when the tests run as root, where the bits
// stop nothing; nothing (the test's own user, for whom they hold already) otherwise.
std::optional<unsigned> UnprivilegedUser();
// Why a test that runs as that user, or gives it files, cannot run here: root that may neither
// become nor give files to 65534 (a user namespace that maps no other user). Empty when it can.
std::string MissingSecondUser();

// Every entry under a directory, one line each: its path, type, mode, size, modification time
// (nanoseconds) and, for a file, its bytes. Two equal records mean nothing there changed.
std::string RecordTree(const std::string& root, const std::string& except_time_of = "");

// December records for the 16th, one per line and each of its own year, then the two last lines
// that a month file alone never has examined: count lines listed under "Events in History".
std::string DecemberRecords(int count);

}  // namespace kalvo::testing
