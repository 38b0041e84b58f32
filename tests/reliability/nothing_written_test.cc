// The program writes nothing but standard output and, with ONCE, its own file's time stamp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/installation.h"

namespace kalvo::testing {
namespace {

namespace fs = std::filesystem;

struct WriteCase {
  const char* Name;
  std::vector<std::string> Words;
  const char* Stdin;
  bool MonthFile;
  int Expected;
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.Name; }
};

// Every way a run ends that reads the data: listings plain, paged, with WAIT and ONCE, a date word,
// and the help path of a bad date word, of HELP and of a missing month file.
const WriteCase kWriteCases[] = {
    {"Listing", {"NOCOLOR"}, "", true, 0},
    {"PagedListingWithWait", {"WAIT"}, "\r\n\r\n\r\n", true, 0},
    {"ListingOnce", {"ONCE", "NOWARN"}, "", true, 0},
    {"DateWord", {"1216", "NOPAUSE", "CLEAR"}, "", true, 0},
    {"BadDateWord", {"1232"}, "", true, 3},
    {"Help", {"HELP"}, "", true, 0},
    {"MissingMonthFile", {"0704"}, "", false, 4},
};

const fs::perms kReadOnlyDir = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
const fs::perms kReadOnlyFile = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

void FillData(const Installation& installation, bool month_file) {
  if (month_file) WriteFileBytes(installation.Data + "/KALVO.DEC", DecemberRecords(60));
  WriteFileBytes(installation.Data + "/KALVO.OWN", CrLfLines({"B1216     Own birthday", "S1231", "S1231"}));
}

class NothingWritten : public ::testing::TestWithParam<WriteCase> {};

// Once by a user for whom a read-only data directory is read-only, once by the test's own user on a
// writable one (as root, the second would show any write the first could not make).
TEST_P(NothingWritten, NoFileChangesButTheMarker) {
  if (std::string missing = MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  const WriteCase& c = GetParam();
  Installation shared;
  FillData(shared, c.MonthFile);
  for (const fs::directory_entry& entry : fs::directory_iterator(shared.Data)) {
    fs::permissions(entry.path(), kReadOnlyFile);
  }
  fs::permissions(shared.Data, kReadOnlyDir);
  fs::permissions(shared.Root.Path + "/bin", kReadOnlyDir);
  // The marker stays writable for every user, as it must be for ONCE to mark a shared copy.
  fs::permissions(shared.Program, fs::perms::all);
  Installation own;
  FillData(own, c.MonthFile);

  std::vector<std::string> outputs;
  for (Installation* installation : {&shared, &own}) {
    fs::file_time_type stamp = fs::last_write_time(installation->Program);
    std::string before = RecordTree(installation->Root.Path, installation->Program);
    ProgramRun run = installation->Run(c.Words);
    run.Stdin = c.Stdin;
    if (installation == &shared) run.RunAsUid = UnprivilegedUser();
    ProgramResult result = RunWhole(run);
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(c.Expected, result.Status);
    EXPECT_EQ(before, RecordTree(installation->Root.Path, installation->Program));
    bool once = std::find(c.Words.begin(), c.Words.end(), "ONCE") != c.Words.end();
    EXPECT_EQ(once, fs::last_write_time(installation->Program) != stamp);
    outputs.push_back(result.Stdout);
  }
  EXPECT_EQ(outputs[1], outputs[0]);
}

INSTANTIATE_TEST_SUITE_P(Runs, NothingWritten, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::testing
