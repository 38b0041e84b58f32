// kalvo-db as installed beside a database: `init` makes a personal data directory of links into
// it, and no command writes through those links or changes the database unannounced.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_owner.h"
#include "support/installation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::db {
namespace {

namespace fs = std::filesystem;
using kalvo::testing::BaseEnvironment;
using kalvo::testing::CopyTree;
using kalvo::testing::HeldDirectoryLock;
using kalvo::testing::ProgramResult;
using kalvo::testing::ProgramRun;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::RecordTree;
using kalvo::testing::RunWhole;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// kalvo-db in bin/ and the bundled database in share/kalvo/, as an install leaves them.
struct InstalledTool {
  // The members below are already set when this body runs, so the paths can be used here.
  // KALVO.OWN goes in twice, as the sample and as the file in use.
  InstalledTool() {
    CopyTree(KALVO_DB_PATH, Tool);
    for (const char* month : {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}) {
      CopyTree(std::string(DATA_DIR) + "/KALVO." + month, Data + "/KALVO." + month);
    }
    CopyTree(std::string(DATA_DIR) + "/KALVO.OWN", Data + "/KALVO.OWN.sample");
    CopyTree(std::string(DATA_DIR) + "/KALVO.OWN", Data + "/KALVO.OWN");
  }
  // A run with HOME at Root/home and nothing else of the caller's; report and errors together.
  ProgramResult Run(const std::vector<std::string>& args, const std::string& xdg_data_home = "",
                    const std::string& lock_wait = "") const {
    ProgramRun run;
    run.Program = Tool;
    run.Args = args;
    run.Env = BaseEnvironment();
    run.Env["HOME"] = Home;
    // An empty argument leaves the variable unset, which is not the same as setting it to an empty
    // string.
    if (!xdg_data_home.empty()) run.Env["XDG_DATA_HOME"] = xdg_data_home;
    if (!lock_wait.empty()) run.Env["KALVO_DB_LOCK_WAIT"] = lock_wait;
    // Errors land in Stdout too, which is why Has needs to search only there.
    run.StderrToStdout = true;
    return RunWhole(run);
  }
  // Must stay the first member: members are initialized in the order of declaration, and the paths
  // below are built from Root.
  TempDir Root;
  std::string Tool = Root / "bin/kalvo-db";
  std::string Data = Root / "share/kalvo";
  std::string Home = Root / "home";
  // Where init puts its links when XDG_DATA_HOME is not set: .local/share/kalvo under HOME.
  std::string Personal = Root / "home/.local/share/kalvo";
};

bool Has(const ProgramResult& result, const std::string& text) {
  return result.Stdout.find(text) != std::string::npos;
}

TEST(InitCommand, MakesTheDefaultDirectoryAndSaysWhatToAddToBashrc) {
  InstalledTool installed;
  ProgramResult made = installed.Run({"init"});
  EXPECT_EQ(0, made.Status) << made.Stdout;
  // The expected target is canonical because the scratch directory may itself lie behind a
  // symbolic link, and the tool reports the resolved path.
  EXPECT_TRUE(Has(made, installed.Personal + "/KALVO.DEC: a link to " + fs::canonical(installed.Data).string() +
                            "/KALVO.DEC"))
      << made.Stdout;
  EXPECT_TRUE(Has(made, installed.Personal + "/VUDORER2.EXE: the marker of ONCE")) << made.Stdout;
  // The line feeds on both sides make sure that the text is a line of its own, ready to be copied.
  EXPECT_TRUE(Has(made, "\n[ -t 1 ] && kalvo ONCE NOPAUSE\n")) << made.Stdout;
  EXPECT_TRUE(fs::is_symlink(installed.Personal + "/KALVO.JAN"));

  // Recorded between the two runs, so that a second init that changes the directory in any
  // recorded way fails below.
  std::string before = RecordTree(installed.Personal);
  ProgramResult again = installed.Run({"init"});
  EXPECT_EQ(0, again.Status);
  EXPECT_TRUE(Has(again, "nothing to do")) << again.Stdout;
  EXPECT_EQ(before, RecordTree(installed.Personal));
}

TEST(InitCommand, FollowsXdgDataHomeAndNamesAnotherDirectoryInTheLine) {
  InstalledTool installed;
  std::string xdg = installed.Root / "xdg";
  ProgramResult made = installed.Run({"init"}, xdg);
  EXPECT_EQ(0, made.Status) << made.Stdout;
  EXPECT_TRUE(fs::is_symlink(xdg + "/kalvo/KALVO.JAN"));
  std::string elsewhere = installed.Root / "elsewhere";
  ProgramResult named = installed.Run({"init", elsewhere});
  EXPECT_EQ(0, named.Status) << named.Stdout;
  // This directory is not the default one, so the line has to set KALVO for the program to look
  // there. The quotes belong to the expected text and keep the path one shell word.
  EXPECT_TRUE(Has(named, "\n[ -t 1 ] && KALVO='" + elsewhere + "' kalvo ONCE NOPAUSE\n")) << named.Stdout;
}

TEST(InitCommand, InTheInstalledDirectoryAddsOnlyTheMarker) {
  InstalledTool installed;
  std::string before = ReadFileBytes(installed.Data + "/KALVO.OWN");
  ProgramResult made = installed.Run({"init", installed.Data});
  EXPECT_EQ(0, made.Status) << made.Stdout;
  // The month files here are the database itself; links made in their place would point at
  // themselves.
  EXPECT_FALSE(fs::is_symlink(installed.Data + "/KALVO.JAN"));
  EXPECT_EQ(before, ReadFileBytes(installed.Data + "/KALVO.OWN"));
  EXPECT_TRUE(fs::is_regular_file(installed.Data + "/VUDORER2.EXE"));
}

TEST(InitCommand, WithoutAnInstalledDatabaseFails) {
  InstalledTool installed;
  fs::remove_all(installed.Data);
  ProgramResult made = installed.Run({"init"});
  EXPECT_EQ(2, made.Status);
  EXPECT_TRUE(Has(made, "no installed database")) << made.Stdout;
  // The personal directory may not be left behind empty when there is nothing to link to.
  EXPECT_FALSE(fs::exists(installed.Personal));
}

// /proc/self is a directory in which not even root can make a link.
TEST(InitCommand, ALinkThatCannotBeMadeFailsAndNamesIt) {
  InstalledTool installed;
  ProgramResult made = installed.Run({"init", "/proc/self"});
  EXPECT_EQ(2, made.Status);
  // The name checked is that of the January file, so init has to stop at or report its first month
  // link.
  EXPECT_TRUE(Has(made, "cannot make /proc/self/KALVO.JAN: ")) << made.Stdout;
}

// A command that would write through a link into the installed database, and what it says.
struct LinkCase {
  const char* Name;
  std::vector<std::string> Args;  // {dir} stands for the personal directory
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }
};

// The import case reads {dir}/../calendar.mine, which is the file the test writes to
// home/.local/share, one level above the personal directory.
const LinkCase kLinkCases[] = {
    {"Fix", {"fix", "{dir}/KALVO.DEC"}},
    {"Add", {"add", "{dir}/KALVO.DEC", "S", "1216", "1999", "An event of my own"}},
    {"Import", {"import", "{dir}/../calendar.mine", "--into", "{dir}"}},
};

std::vector<std::string> WithDir(std::vector<std::string> args, const std::string& dir) {
  for (std::string& arg : args) {
    // Replaces the first "{dir}" of an argument, 5 characters long, and leaves arguments without
    // it as they are. The list is a copy, so the table keeps its placeholders for the second call.
    if (std::size_t at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir);
  }
  return args;
}

class LinkIntoTheDatabase : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkIntoTheDatabase, IsNeverWrittenThroughAndOwnCopyMakesItTheUsers) {
  InstalledTool installed;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  WriteFileBytes(installed.Root / "home/.local/share/calendar.mine", "12/16\tAn event of my own, 1999\n");
  // A month file that needs mending, so that fix has something to write.
  WriteFileBytes(installed.Data + "/KALVO.DEC", ReadFileBytes(installed.Data + "/KALVO.DEC") + "S12161999 late\r\n");
  // Recorded after the stray line has been added, so that the comparisons below see only what the
  // tool changes.
  std::string database = RecordTree(installed.Data);
  std::string link = installed.Personal + "/KALVO.DEC";

  // First run, without --own-copy: it must fail, say how to go on, and leave both the link and the
  // database as they were.
  ProgramResult refused = installed.Run(WithDir(GetParam().Args, installed.Personal));
  EXPECT_EQ(2, refused.Status) << refused.Stdout;
  EXPECT_TRUE(Has(refused, link + " is a link into the installed database")) << refused.Stdout;
  EXPECT_TRUE(Has(refused, "keep your own entries in KALVO.OWN")) << refused.Stdout;
  EXPECT_TRUE(Has(refused, "--own-copy")) << refused.Stdout;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(database, RecordTree(installed.Data));

  std::vector<std::string> own_copy = WithDir(GetParam().Args, installed.Personal);
  // The option goes in behind the command name at index 0, giving for example "fix --own-copy" and
  // then the path.
  own_copy.insert(own_copy.begin() + 1, "--own-copy");
  ProgramResult done = installed.Run(own_copy);
  EXPECT_EQ(0, done.Status) << done.Stdout;
  EXPECT_TRUE(Has(done, link + ": now a file of your own")) << done.Stdout;
  EXPECT_TRUE(Has(done, "upgrades of the installed database no longer reach it")) << done.Stdout;
  // The same command now succeeds, because the link has been replaced by a regular file that can
  // be written without touching the database.
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(installed.Personal + "/KALVO.JAN"));  // only what the command wrote
  EXPECT_EQ(database, RecordTree(installed.Data));
}

INSTANTIATE_TEST_SUITE_P(Commands, LinkIntoTheDatabase, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The copy of one's own is written under the lock of its own directory, not only of the database's.
TEST(LinkIntoTheDatabase, OwnCopyWaitsForAnotherWriterInItsDirectory) {
  InstalledTool installed;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  WriteFileBytes(installed.Data + "/KALVO.DEC", ReadFileBytes(installed.Data + "/KALVO.DEC") + "S12161999 late\r\n");
  // Taken after init, which creates the directory, and held until the end of the test, so the tool
  // cannot get the lock while it runs.
  HeldDirectoryLock lock(installed.Personal);
  // The empty string leaves XDG_DATA_HOME unset, and "1" sets KALVO_DB_LOCK_WAIT so that the tool
  // gives up after one second.
  ProgramResult done = installed.Run({"fix", "--own-copy", installed.Personal + "/KALVO.DEC"}, "", "1");
  EXPECT_EQ(2, done.Status) << done.Stdout;
  EXPECT_TRUE(Has(done, "gave up after 1 seconds waiting for another kalvo-db in " + installed.Personal))
      << done.Stdout;
}

TEST(LinkIntoTheDatabaseDryRun, TellsWhatARealRunWouldDoAndChangesNothing) {
  InstalledTool installed;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  WriteFileBytes(installed.Data + "/KALVO.DEC", ReadFileBytes(installed.Data + "/KALVO.DEC") + "S12161999 late\r\n");
  std::string link = installed.Personal + "/KALVO.DEC";
  // Records the whole root, both the personal directory and the database, since a dry run may
  // change neither.
  std::string before = RecordTree(installed.Root.Path);
  // A dry run without --own-copy is refused just as the real run would be, with the same status 2.
  ProgramResult refused = installed.Run({"fix", "--dry-run", link});
  EXPECT_EQ(2, refused.Status) << refused.Stdout;
  EXPECT_TRUE(Has(refused, link + " is a link into the installed database")) << refused.Stdout;
  ProgramResult told = installed.Run({"fix", "--dry-run", "--own-copy", link});
  EXPECT_EQ(0, told.Status) << told.Stdout;
  EXPECT_TRUE(Has(told, link + ": would first become a file of your own")) << told.Stdout;
  // The report goes on past the copy to the change that fix would then make, although no copy
  // exists at this point.
  EXPECT_TRUE(Has(told, link + ": would change:")) << told.Stdout;
  EXPECT_EQ(before, RecordTree(installed.Root.Path));
}

TEST(InstalledMonthFile, IsRewrittenWithAWarningThatAReinstallReplacesIt) {
  InstalledTool installed;
  // Names the database's file directly and not through a link, so the command goes ahead without
  // --own-copy and only warns.
  ProgramResult added = installed.Run({"add", installed.Data + "/KALVO.DEC", "S", "1216", "1999", "Mine"});
  EXPECT_EQ(0, added.Status) << added.Stdout;
  EXPECT_TRUE(Has(added, "a reinstall replaces this file; keep your own entries in KALVO.OWN")) << added.Stdout;
  ProgramResult own = installed.Run({"add", installed.Data + "/KALVO.OWN", "B", "1216", "1999", "Mine"});
  EXPECT_EQ(0, own.Status) << own.Stdout;
  // KALVO.OWN is the file the warning itself recommends, so adding to it must not bring up the
  // warning.
  EXPECT_FALSE(Has(own, "reinstall")) << own.Stdout;
}

}  // namespace
}  // namespace kalvo::db
