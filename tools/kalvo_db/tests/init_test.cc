// kalvo-db as installed beside a database: `init` makes a personal data directory of links into
// it, and no command writes through those links or changes the database unannounced.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "output/tool_output.h"
#include "system/data_places.h"
#include "support/file_owner.h"
#include "support/installation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "installed_tool.h"
#include "tool_run.h"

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
using kalvo::testing::SetOwner;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

using testing::Has;
using testing::InstalledTool;

// Two runs of init against one installation: the first has to build the default directory and
// print the shell line, the second has to find it complete. The record taken between them shows
// that the second run changed nothing, which its message alone would not prove.
TEST(InitCommand, MakesTheDefaultDirectoryAndSaysWhatToAddToBashrc) {
  InstalledTool installed;
  ProgramResult made = installed.Run({"init"});
  EXPECT_EQ(0, made.Status) << made.Stdout;
  // The target is expected in canonical form, so the comparison still holds when the temporary
  // directory is itself reached through a symbolic link.
  EXPECT_TRUE(Has(made, installed.Personal + "/KALVO.DEC: a link to " + fs::canonical(installed.Data).string() +
                            "/KALVO.DEC"))
      << made.Stdout;
  EXPECT_TRUE(Has(made, installed.Personal + "/VUDORER2.EXE: the marker of ONCE")) << made.Stdout;
  // The newlines at both ends pin the line as a whole, so no other text may share it; a user can
  // copy it as it stands.
  EXPECT_TRUE(Has(made, "\n[ -t 1 ] && KALVO=" + installed.Personal + " kalvo ONCE NOPAUSE\n")) << made.Stdout;
  EXPECT_TRUE(fs::is_symlink(installed.Personal + "/KALVO.JAN"));

  std::string before = RecordTree(installed.Personal);
  ProgramResult again = installed.Run({"init"});
  EXPECT_EQ(0, again.Status);
  EXPECT_TRUE(Has(again, "nothing to do")) << again.Stdout;
  EXPECT_EQ(before, RecordTree(installed.Personal));
}

// The directory is chosen in two ways: by the XDG data home, to which init appends kalvo, and by
// an argument, which is used exactly as given.
TEST(InitCommand, FollowsXdgDataHomeAndNamesAnotherDirectoryInTheLine) {
  InstalledTool installed;
  std::string xdg = installed.Root / "xdg";
  ProgramResult made = installed.Run({"init"}, xdg);
  EXPECT_EQ(0, made.Status) << made.Stdout;
  EXPECT_TRUE(fs::is_symlink(xdg + "/kalvo/KALVO.JAN"));
  EXPECT_TRUE(Has(made, "\n[ -t 1 ] && KALVO=" + xdg + "/kalvo kalvo ONCE NOPAUSE\n")) << made.Stdout;
  // The space and the apostrophe make quoting necessary. A single-quoted shell string cannot
  // contain an apostrophe, so the expected text closes the quote, adds an escaped apostrophe and
  // opens the quote again: else where's becomes 'else where'\''s'.
  std::string elsewhere = installed.Root / "else where's";
  ProgramResult named = installed.Run({"init", elsewhere});
  EXPECT_EQ(0, named.Status) << named.Stdout;
  EXPECT_TRUE(Has(named, "\n[ -t 1 ] && KALVO='" + installed.Root.Path + "/else where'\\''s' kalvo ONCE NOPAUSE\n"))
      << named.Stdout;
}

// Here the database is itself the directory to set up. A month link made in it would point at its
// own name, so the month file must stay a file, and the KALVO.OWN already there must keep its
// bytes.
TEST(InitCommand, InTheInstalledDirectoryAddsOnlyTheMarker) {
  InstalledTool installed;
  std::string before = ReadFileBytes(installed.Data + "/KALVO.OWN");
  ProgramResult made = installed.Run({"init", installed.Data});
  EXPECT_EQ(0, made.Status) << made.Stdout;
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
  // Failure must leave no half-made directory behind, which a later run could take for a real one.
  EXPECT_FALSE(fs::exists(installed.Personal));
}

// /proc/self is a directory in which not even root can make a file.
TEST(InitCommand, ADirectoryWhereNothingCanBeMadeFailsAndNamesIt) {
  InstalledTool installed;
  ProgramResult made = installed.Run({"init", "/proc/self"});
  EXPECT_EQ(2, made.Status);
  // The match stops after the colon, so the reason that follows it may differ between systems.
  EXPECT_TRUE(Has(made, "kalvo-db: cannot lock /proc/self through /proc/self/.kalvo-db.lock: ")) << made.Stdout;
  EXPECT_TRUE(Has(made, "/proc/self/KALVO.OWN was not made")) << made.Stdout;
}

// The personal file that init makes lists nothing: the sample's entries, which the installed
// database's own KALVO.OWN lists, are comments there.
TEST(InitCommand, GivesACleanStartThatListsNothingOfTheSample) {
  InstalledTool installed;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  // The new file must satisfy the tool's own check, so that a user starts without complaints about
  // a file they never edited.
  EXPECT_EQ(0, installed.Run({"check", installed.Personal + "/KALVO.OWN"}).Status);
  // The same four days are listed from both directories. The sample has to show an entry on each
  // of them; without that, an empty personal listing would prove nothing.
  for (const char* day : {"0101", "0315", "0704", "1225"}) {
    std::string sample = testing::ListDayByProgram(installed.Data, day);
    std::string mine = testing::ListDayByProgram(installed.Personal, day);
    EXPECT_NE(std::string::npos, sample.find("Sample: ")) << day << sample;
    EXPECT_EQ(std::string::npos, mine.find("Sample: ")) << day << mine;
    EXPECT_EQ(std::string::npos, mine.find("notes for yourself")) << day << mine;
  }
}

// A run killed half way left an empty KALVO.OWN and a marker never dated; the next init mends both.
TEST(InitCommand, ASecondRunMendsAHalfMadeDirectory) {
  // The directory is first made whole and then damaged, so that the good KALVO.OWN can be kept as
  // the text the repair must reproduce.
  InstalledTool installed;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  std::string own = installed.Personal + "/KALVO.OWN", marker = installed.Personal + "/VUDORER2.EXE";
  std::string clean = ReadFileBytes(own);
  WriteFileBytes(own, "");
  // The marker is removed and made anew instead of being emptied in place. A file emptied in place
  // keeps its old creation time, and would not look like one whose date was never set.
  fs::remove(marker);
  WriteFileBytes(marker, "");
  ProgramResult mended = installed.Run({"init"});
  EXPECT_EQ(0, mended.Status) << mended.Stdout;
  EXPECT_TRUE(Has(mended, own + ": was empty (a run cut short), now your own entries, none yet")) << mended.Stdout;
  EXPECT_EQ(clean, ReadFileBytes(own));
  // Recognising such a marker depends on the file's creation time, which not every file system
  // reports. The repair of KALVO.OWN has been checked by this point, so the skip gives up only the
  // marker's date.
  if (!Has(mended, marker + ": dated 2000-01-01, as it had never been dated")) {
    GTEST_SKIP() << "the file system here does not tell when a file was made: " << mended.Stdout;
  }
  // KALVO.OWN was rewritten a moment ago, so its time is about now, while the marker should be
  // dated 2000. A margin of a whole year keeps time zones out of the comparison.
  EXPECT_LT(fs::last_write_time(marker), fs::last_write_time(own) - std::chrono::hours(24 * 365));
}

// The line for ~/.bashrc, run from another directory, lists from the directory made and marks
// its marker, whatever the length of its path.
class BashrcLine : public ::testing::TestWithParam<const char*> {};

// The printed line is cut out of init's output and really run by a shell, twice. The first run
// must list the added entry; the second must not, because the first has marked the day in the same
// directory.
TEST_P(BashrcLine, ListsFromTheDirectoryMadeAndMarksItsMarker) {
  InstalledTool installed;
  std::string dir = installed.Root / GetParam();
  ProgramResult made = installed.Run({"init", dir});
  ASSERT_EQ(0, made.Status) << made.Stdout;
  // Exactly one line may hold the terminal test, so the line run below is certainly the one the
  // user is told to add.
  std::vector<std::string> lines = testing::LinesWith(made.Stdout, "[ -t 1 ] && ");
  ASSERT_EQ(1u, lines.size()) << made.Stdout;
  EXPECT_NE(std::string::npos, lines[0].find(dir)) << lines[0];
  ASSERT_EQ(0, installed.Run({"add", dir + "/KALVO.OWN", "B", "1216", "1950", "Sister", "born"}).Status);
  // The line calls the program by its bare name, so the test program is copied to a file called
  // kalvo in a directory that PATH can name.
  CopyTree(TEST_PROGRAM_PATH, installed.Root / "programs/kalvo");
  auto listed = [&] {
    ProgramRun run;
    run.Program = "/bin/sh";
    run.Args = {"-c", lines[0].substr(std::string("[ -t 1 ] && ").size())};  // the test is no terminal
    run.Env = BaseEnvironment();
    // PATH holds this one directory, so a kalvo installed on the machine cannot answer in place of
    // the copy. The shell itself is started by its full path, and cd is built into it.
    run.Env["PATH"] = installed.Root / "programs";
    run.Env["HOME"] = installed.Home;
    // The clock stands on 16 December, the day 1216 of the entry added above, so the entry is due.
    // Both runs see the same day, which makes the second a repeat under ONCE.
    run.Env["KALVO_TEST_CLOCK"] = "1991-12-16 08:30:00";
    run.Cwd = "/";
    return RunWhole(run);
  };
  ProgramResult first = listed();
  EXPECT_EQ(0, first.Status) << first.Stdout;
  EXPECT_NE(std::string::npos, first.Stdout.find("In 1950 Sister born")) << first.Stdout;
  EXPECT_EQ(std::string::npos, listed().Stdout.find("Sister born"));  // ONCE: marked today in dir
}

// The names come from the index because gtest accepts only letters, digits and underscores in
// them, and the second path contains spaces.
INSTANTIATE_TEST_SUITE_P(
    Paths, BashrcLine,
    ::testing::Values("mine", "a directory name long enough that KALVO would cut the path to it"),
    [](const auto& info) { return std::string(info.index == 0 ? "Short" : "LongerThanKalvoTakes"); });

// KALVO names the directory as long as the program takes all of it; one character more and the
// line enters the directory instead.
TEST(BashrcLine, NamesTheDirectoryInKalvoUpToTheLengthTheProgramTakes) {
  InstalledTool installed;
  std::string base = installed.Root / "d";
  // The padding is computed below as length - base.size() in unsigned arithmetic; a base longer
  // than the limit would wrap round to an enormous count.
  if (base.size() > system::kDataDirLimit) GTEST_SKIP() << "the temporary directory's path is too long: " << base;
  // Both sides of the boundary are tried. Were the limit 60 and the base 20 characters long, the
  // two passes would add 40 and 41 letters.
  for (std::size_t length : {system::kDataDirLimit, system::kDataDirLimit + 1}) {
    std::string dir = base + std::string(length - base.size(), 'x');
    ProgramResult made = installed.Run({"init", dir});
    ASSERT_EQ(0, made.Status) << made.Stdout;
    // In the longer form the parentheses start a subshell, so the cd does not move the shell that
    // reads the line out of its own directory.
    std::string form = length == system::kDataDirLimit ? "[ -t 1 ] && KALVO=" + dir + " kalvo ONCE NOPAUSE"
                                                       : "[ -t 1 ] && (cd " + dir + " && kalvo ONCE NOPAUSE)";
    EXPECT_NE(std::string::npos, made.Stdout.find(form)) << made.Stdout;
  }
}

// The red team's cases: an unprivileged user's init, among names that a second user planted.
constexpr unsigned kVictim = 65534, kPlanter = 4101;

// What the second user owns in a case. TheDirectoryItself plants no name but hands over the whole
// directory, which is why its entry in the table has an empty At.
enum class Planted { Link, Directory, File, TheDirectoryItself };

struct PlantedCase {
  const char* Name;
  const char* At;  // the name planted in the victim's directory
  Planted What;
  // gtest finds this function when it prints a parameter, and so shows the case's name instead of
  // the raw bytes of the struct.
  friend void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.Name; }
};

const PlantedCase kPlantedCases[] = {
    {"LinkAtAMonthFile", "KALVO.JAN", Planted::Link},
    {"DirectoryAtAMonthFile", "KALVO.FEB", Planted::Directory},
    {"PersonalFile", "KALVO.OWN", Planted::File},
    {"LinkAtTheMarker", "VUDORER2.EXE", Planted::Link},
    {"TheDirectoryItself", "", Planted::TheDirectoryItself},
};

class PlantedByAnotherUser : public ::testing::TestWithParam<PlantedCase> {};

// Each case gives the victim a directory, puts one thing owned by the second user in its way and
// runs init as the victim. The refusal must name the thing and its owner, and must come before
// anything is made.
TEST_P(PlantedByAnotherUser, IsRefusedWithItsOwnerAndNothingIsMade) {
  if (kalvo::testing::UnprivilegedUser() == std::nullopt) GTEST_SKIP() << "planting files of a second user takes root";
  if (std::string missing = kalvo::testing::MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  const PlantedCase& c = GetParam();
  InstalledTool installed;
  std::string dir = installed.Root / "victim";
  fs::create_directories(dir);
  // This file lies outside the directory but belongs to the victim, so init running as the victim
  // could change it by following the planted link. Its text is compared at the end.
  std::string victims = installed.Root / "victims-own";
  WriteFileBytes(victims, "the victim's own\n");
  std::string planted = dir + "/" + c.At;
  ASSERT_TRUE(SetOwner(dir, kVictim, kVictim));
  ASSERT_TRUE(SetOwner(victims, kVictim, kVictim));
  // This general form serves the plain file. The link and the directory also state their kind, and
  // the last case has a message of its own.
  std::string says = planted + ", belongs to uid 4101";
  switch (c.What) {
    case Planted::Link:
      fs::create_symlink(victims, planted);
      says = planted + ", a symbolic link to " + victims + ", belongs to uid 4101";
      break;
    case Planted::Directory:
      fs::create_directory(planted);
      says = planted + ", a directory, belongs to uid 4101";
      break;
    // The file has contents, so this case cannot be mistaken for the empty KALVO.OWN that init
    // repairs after a run cut short.
    case Planted::File: WriteFileBytes(planted, "!planted\r\nB01011990 Planted\r\nzzzzzzzzzz\r\nzzzzzzzzzz\r\n"); break;
    case Planted::TheDirectoryItself:
      // With an empty At the path built above ends in a slash; it is set to the directory itself,
      // since that is what changes owner below.
      planted = dir;
      says = dir + " belongs to another user, uid 4101: kalvo-db init makes nothing in another user's directory";
      break;
  }
  ASSERT_TRUE(SetOwner(planted, kPlanter, kPlanter, true));
  // Access is opened before the trees are recorded, so that this change belongs to the state
  // before and is not counted as something init did.
  installed.OpenToEveryone();
  std::string before = RecordTree(dir) + RecordTree(installed.Root / "share");
  // Process hands back the run without starting it, which leaves room to set the user before
  // RunWhole.
  ProgramRun run = installed.Process({"init", dir});
  run.RunAsUid = kVictim;
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(2, result.Status) << result.Stdout;
  EXPECT_TRUE(Has(result, says)) << result.Stdout;
  EXPECT_EQ(before, RecordTree(dir) + RecordTree(installed.Root / "share"));
  EXPECT_EQ("the victim's own\n", ReadFileBytes(victims));
}

INSTANTIATE_TEST_SUITE_P(Names, PlantedByAnotherUser, ::testing::ValuesIn(kPlantedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Root's init in a directory that a group shares, while a member of the group waits for the marker
// to appear and puts a link to a file of root's in its place: root's file keeps its mode and time,
// as init never looks at the marker's name again once it is made.
TEST(InitInASharedDirectory, NeverChangesWhatAPlantedLinkLeadsTo) {
  if (kalvo::testing::UnprivilegedUser() == std::nullopt) GTEST_SKIP() << "a second user's planting takes root";
  if (std::string missing = kalvo::testing::MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  InstalledTool installed;
  std::string shared = installed.Root / "shared", secret = installed.Root / "secret";
  WriteFileBytes(secret, "root's own\n");
  fs::permissions(secret, fs::perms(0600));
  // The time is moved two days back, so that a write during the test cannot happen to leave an
  // equal time.
  fs::last_write_time(secret, fs::last_write_time(secret) - std::chrono::hours(48));
  auto secret_time = fs::last_write_time(secret);
  installed.OpenToEveryone();
  // Opening the tree may have widened this file's mode, so it is set again; the check in the loop
  // compares against 0600.
  fs::permissions(secret, fs::perms(0600));
  // The swap and init race each other, and a single round may miss the moment between them. Each
  // round starts from a fresh directory, because a marker left from the last one would end the
  // race early.
  for (int round = 0; round < 20; ++round) {
    fs::remove_all(shared);
    fs::create_directory(shared);
    // With the second user's group and mode 0775, its members may remove and add names in a
    // directory owned by root. That is what allows the marker to be swapped at all.
    ASSERT_TRUE(SetOwner(shared, 0, kPlanter));
    fs::permissions(shared, fs::perms(0775));
    // The planter has to be ready before init starts, or the marker could appear and be finished
    // with unseen.
    kalvo::testing::SwapForLinkWhenMade planter(shared + "/VUDORER2.EXE", secret, kPlanter);
    ASSERT_TRUE(planter.Ready);
    ProgramResult init = installed.Run({"init", shared});
    // Who wins the race is not fixed, so success and refusal both pass. What must hold in either
    // case is the mode and time of the file, checked next.
    EXPECT_LE(init.Status, 2) << init.Stdout;
    EXPECT_EQ(0600u, kalvo::testing::OwnerOf(secret).Mode) << "round " << round << ": " << init.Stdout;
    EXPECT_EQ(secret_time, fs::last_write_time(secret)) << "round " << round << ": " << init.Stdout;
  }
}

// A command that would write through a link into the installed database, and what it says.
struct LinkCase {
  const char* Name;
  std::vector<std::string> Args;  // {dir} stands for the personal directory
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }
};

// The commands reach KALVO.DEC by different routes: fix and add name the file, while import gets
// only the directory and has to find the month from the date 12/16 in its input.
const LinkCase kLinkCases[] = {
    {"Fix", {"fix", "{dir}/KALVO.DEC"}},
    {"Add", {"add", "{dir}/KALVO.DEC", "S", "1216", "1999", "An event of my own"}},
    {"Import", {"import", "{dir}/../calendar.mine", "--into", "{dir}"}},
};

// The arguments are taken by value, so the shared table of cases is left as it is. One replacement
// is made per argument, over the 5 characters of the placeholder: with /p, {dir}/KALVO.DEC becomes
// /p/KALVO.DEC.
std::vector<std::string> WithDir(std::vector<std::string> args, const std::string& dir) {
  for (std::string& arg : args) {
    if (std::size_t at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir);
  }
  return args;
}

class LinkIntoTheDatabase : public ::testing::TestWithParam<LinkCase> {};

// The same command runs twice: plain, when it must refuse and keep the link, and then with
// --own-copy, when it must succeed and replace that one link. The database has to match the same
// record after both runs.
TEST_P(LinkIntoTheDatabase, IsNeverWrittenThroughAndOwnCopyMakesItTheUsers) {
  InstalledTool installed;
  // A user of an installation, which is root's, who may not write the installed database.
  if (std::string missing = installed.AsUnprivilegedUser(); !missing.empty()) GTEST_SKIP() << missing;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  // The import case names this file as {dir}/../calendar.mine, so it has to lie in the parent of
  // the personal directory.
  WriteFileBytes(installed.Root / "home/.local/share/calendar.mine", "12/16\tAn event of my own, 1999\n");
  // A month file that needs mending, so that fix has something to write.
  WriteFileBytes(installed.Data + "/KALVO.DEC", ReadFileBytes(installed.Data + "/KALVO.DEC") + "S12161999 late\r\n");
  // Recorded only after the line was appended to KALVO.DEC; taken earlier, the record would show
  // the test's own change as a fault of the command.
  std::string database = RecordTree(installed.Data);
  std::string link = installed.Personal + "/KALVO.DEC";

  ProgramResult refused = installed.Run(WithDir(GetParam().Args, installed.Personal));
  EXPECT_EQ(2, refused.Status) << refused.Stdout;
  EXPECT_TRUE(Has(refused, link + " is a link into the installed database")) << refused.Stdout;
  EXPECT_TRUE(Has(refused, "keep your own entries in KALVO.OWN")) << refused.Stdout;
  EXPECT_TRUE(Has(refused, "--own-copy")) << refused.Stdout;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(database, RecordTree(installed.Data));

  std::vector<std::string> own_copy = WithDir(GetParam().Args, installed.Personal);
  // Position 1 is just behind the command's name, giving for example fix --own-copy and then the
  // file.
  own_copy.insert(own_copy.begin() + 1, "--own-copy");
  ProgramResult done = installed.Run(own_copy);
  EXPECT_EQ(0, done.Status) << done.Stdout;
  EXPECT_TRUE(Has(done, link + ": now a file of your own")) << done.Stdout;
  EXPECT_TRUE(Has(done, "upgrades of the installed database no longer reach it")) << done.Stdout;
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_symlink(installed.Personal + "/KALVO.JAN"));  // only what the command wrote
  EXPECT_EQ(database, RecordTree(installed.Data));
}

INSTANTIATE_TEST_SUITE_P(Commands, LinkIntoTheDatabase, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The copy of one's own is written under the lock of its own directory, not only of the database's,
// taken before the copy is made.
TEST(LinkIntoTheDatabase, OwnCopyWaitsForAnotherWriterInItsDirectory) {
  InstalledTool installed;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  WriteFileBytes(installed.Data + "/KALVO.DEC", ReadFileBytes(installed.Data + "/KALVO.DEC") + "S12161999 late\r\n");
  // The lock is held from here to the end of the test. It comes after init, which locks the same
  // directory and would otherwise be kept waiting too.
  HeldDirectoryLock lock(installed.Personal);
  // The last argument limits the wait to one second, as the message below repeats, so the test
  // need not sit through a longer one.
  ProgramResult done = installed.Run({"fix", "--own-copy", installed.Personal + "/KALVO.DEC"}, "", "1");
  EXPECT_EQ(2, done.Status) << done.Stdout;
  EXPECT_TRUE(Has(done, "gave up after 1 seconds waiting for another kalvo-db, pid " + std::to_string(lock.Pid) +
                            " of " + WhoIs(lock.Uid) + ", in " + installed.Personal))
      << done.Stdout;
  // The link's directory is locked before the copy takes the link's place.
  EXPECT_TRUE(fs::is_symlink(installed.Personal + "/KALVO.DEC"));
  EXPECT_FALSE(Has(done, "now a file of your own")) << done.Stdout;
}

// A dry run must refuse where a real run refuses, with the same status, and otherwise speak of
// what would happen. One record of the whole root, taken before both runs, covers the database and
// the personal directory together.
TEST(LinkIntoTheDatabaseDryRun, TellsWhatARealRunWouldDoAndChangesNothing) {
  InstalledTool installed;
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  WriteFileBytes(installed.Data + "/KALVO.DEC", ReadFileBytes(installed.Data + "/KALVO.DEC") + "S12161999 late\r\n");
  std::string link = installed.Personal + "/KALVO.DEC";
  std::string before = RecordTree(installed.Root.Path);
  ProgramResult refused = installed.Run({"fix", "--dry-run", link});
  EXPECT_EQ(2, refused.Status) << refused.Stdout;
  EXPECT_TRUE(Has(refused, link + " is a link into the installed database")) << refused.Stdout;
  ProgramResult told = installed.Run({"fix", "--dry-run", "--own-copy", link});
  EXPECT_EQ(0, told.Status) << told.Stdout;
  EXPECT_TRUE(Has(told, link + ": would first become a file of your own")) << told.Stdout;
  // The change is reported for a copy that does not exist yet, so the dry run has to work it out
  // from the text behind the link.
  EXPECT_TRUE(Has(told, link + ": would change:")) << told.Stdout;
  EXPECT_EQ(before, RecordTree(installed.Root.Path));
}

// A month file named by its own path in the database is written, unlike one reached through a
// personal link, but with a warning. The second command shows that the warning depends on the file
// and not on the directory: KALVO.OWN beside it brings none.
TEST(InstalledMonthFile, IsRewrittenWithAWarningThatAReinstallReplacesIt) {
  InstalledTool installed;
  ProgramResult added = installed.Run({"add", installed.Data + "/KALVO.DEC", "S", "1216", "1999", "Mine"});
  EXPECT_EQ(0, added.Status) << added.Stdout;
  EXPECT_TRUE(Has(added, "a reinstall replaces this file; keep your own entries in KALVO.OWN")) << added.Stdout;
  ProgramResult own = installed.Run({"add", installed.Data + "/KALVO.OWN", "B", "1216", "1999", "Mine"});
  EXPECT_EQ(0, own.Status) << own.Stdout;
  EXPECT_FALSE(Has(own, "reinstall")) << own.Stdout;
}

}  // namespace
}  // namespace kalvo::db
