// The installed database and a personal data directory made from it.
#include "files/installed_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>

#include "support/installation.h"
#include "support/temp_dir.h"
#include "system/whole_files.h"

namespace kalvo::db {
namespace {

namespace fs = std::filesystem;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::RecordTree;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// The fixture writes these files and the tests loop over the same table, so its length of 12 is
// part of the counts expected from init.
const char* const kMonths[] = {"KALVO.JAN", "KALVO.FEB", "KALVO.MAR", "KALVO.APR", "KALVO.MAY", "KALVO.JUN",
                               "KALVO.JUL", "KALVO.AUG", "KALVO.SEP", "KALVO.OCT", "KALVO.NOV", "KALVO.DEC"};

// An installed database as `make install` leaves it: month files, the sample and a KALVO.OWN.
struct FakeInstall {
  FakeInstall() {
    // Each month file contains its own name, so a test can tell from the bytes which file a copy
    // was made from.
    for (const char* month : kMonths) WriteFileBytes(Data + "/" + month, std::string("!") + month + "\r\n");
    WriteFileBytes(Data + "/KALVO.OWN.sample", "!the sample\r\n");
    WriteFileBytes(Data + "/KALVO.OWN", "!the sample\r\n");
  }
  // Root must stay declared before Data: members are initialised in the order of declaration, and
  // Data's path is built from Root.
  TempDir Root;
  std::string Data = Root / "share/kalvo";
};

// A file's modification time in local time.
std::tm LocalTimeOf(const std::string& path) {
  // The file clock may count from another epoch than the system clock, so the time is converted
  // with to_sys before it becomes a time_t in whole seconds.
  std::time_t when =
      std::chrono::system_clock::to_time_t(fs::file_time_type::clock::to_sys(fs::last_write_time(path)));
  std::tm local = {};
  localtime_r(&when, &local);
  return local;
}

TEST(Init, MakesLinksTheSampleAndAMarkerOfLongAgo) {
  FakeInstall installed;
  std::string dir = installed.Root / "home/.local/share/kalvo";
  InitReport report = InitPersonalDirectory(dir, installed.Data);
  ASSERT_EQ("", report.Error);
  EXPECT_EQ(15u, report.Made.size());  // the directory, 12 links, KALVO.OWN, the marker
  for (const char* month : kMonths) {
    ASSERT_TRUE(fs::is_symlink(dir + "/" + month)) << month;
    // The link holds the full canonical path, so it leads to the same file from wherever the
    // personal directory is used.
    EXPECT_EQ(fs::canonical(installed.Data + "/" + month), fs::read_symlink(dir + "/" + month)) << month;
  }
  EXPECT_FALSE(fs::is_symlink(dir + "/KALVO.OWN"));
  EXPECT_EQ(CleanStartFrom("!the sample\r\n"), ReadFileBytes(dir + "/KALVO.OWN"));
  std::string marker = dir + "/VUDORER2.EXE";
  EXPECT_EQ(0u, fs::file_size(marker));
  EXPECT_EQ(fs::perms(0644), fs::status(marker).permissions());
  // tm_year counts from 1900 and tm_mon from 0, so 100, 0 and 1 mean 1 January 2000. The date is
  // read in local time, because midnight UTC on that day is still 31 December 1999 in zones to the
  // west.
  std::tm local = LocalTimeOf(marker);
  EXPECT_EQ(100, local.tm_year);
  EXPECT_EQ(0, local.tm_mon);
  EXPECT_EQ(1, local.tm_mday);
}

TEST(Init, RunAgainChangesNothing) {
  FakeInstall installed;
  std::string dir = installed.Root / "own";
  ASSERT_EQ("", InitPersonalDirectory(dir, installed.Data).Error);
  // The clean start is replaced by other text, so a second run that wrote KALVO.OWN again would
  // show up in the record.
  WriteFileBytes(dir + "/KALVO.OWN", "!mine\r\n");
  std::string before = RecordTree(dir);
  InitReport again = InitPersonalDirectory(dir, installed.Data);
  EXPECT_EQ("", again.Error);
  EXPECT_TRUE(again.Made.empty());
  EXPECT_EQ(before, RecordTree(dir));
}

TEST(Init, InTheInstalledDirectoryAddsOnlyWhatIsMissing) {
  FakeInstall installed;
  // With KALVO.OWN gone, init has two things to make here. The directory and the month files
  // already exist and must not be counted as made.
  fs::remove(installed.Data + "/KALVO.OWN");
  std::string before = ReadFileBytes(installed.Data + "/KALVO.JAN");
  InitReport report = InitPersonalDirectory(installed.Data, installed.Data);
  ASSERT_EQ("", report.Error);
  EXPECT_EQ(2u, report.Made.size());  // KALVO.OWN and the marker
  EXPECT_FALSE(fs::is_symlink(installed.Data + "/KALVO.JAN"));
  EXPECT_EQ(before, ReadFileBytes(installed.Data + "/KALVO.JAN"));
  EXPECT_TRUE(fs::is_regular_file(installed.Data + "/KALVO.OWN"));
  EXPECT_TRUE(fs::is_regular_file(installed.Data + "/VUDORER2.EXE"));
}

TEST(Init, KeepsTheUsersOwnFilesAndLinksOnlyTheMonthsMissing) {
  FakeInstall installed;
  std::string dir = installed.Root / "own";
  // The directory exists with one month in it before init runs. March must be kept and April
  // linked, which shows that init decides name by name and not for the directory as a whole.
  WriteFileBytes(dir + "/KALVO.MAR", "!my own March\r\n");
  ASSERT_EQ("", InitPersonalDirectory(dir, installed.Data).Error);
  EXPECT_FALSE(fs::is_symlink(dir + "/KALVO.MAR"));
  EXPECT_EQ("!my own March\r\n", ReadFileBytes(dir + "/KALVO.MAR"));
  EXPECT_TRUE(fs::is_symlink(dir + "/KALVO.APR"));
}

// The sample's entries become comments, after a line that says what they are; the file is then in
// canonical form, as check wants it.
TEST(CleanStart, TurnsTheSamplesEntriesIntoCommentsThatShowTheFormat) {
  std::string sample = "\xEF\xBB\xBF!My dates\r\n*1225     a note\r\nB07041990 Friend born\r\nR??01     Rent\r\n"
                       "R01      2Meeting\nzzzzzzzzzz\r\nzzzzzzzzzz\r\n";
  // Column 1 of each entry becomes '*', and the lines are then in byte order, where a space comes
  // before digits and digits before '?'. So R01      2Meeting, the last entry of the input,
  // becomes *01      2Meeting and moves ahead of *07041990. The byte order mark is gone and each
  // line ends in \r\n.
  EXPECT_EQ("!My dates\r\n"
            "*         The samples below are '*' lines, never listed: put B, R or S in column 1 of a line to list it\r\n"
            "*01      2Meeting\r\n"
            "*07041990 Friend born\r\n"
            "*1225     a note\r\n"
            "*??01     Rent\r\n"
            "zzzzzzzzzz\r\nzzzzzzzzzz\r\n",
            CleanStartFrom(sample));
}

// What a run killed half way left: an empty KALVO.OWN, and a marker never dated (its time still the
// moment it was made). A marker that a ONCE run dated is the user's, and stays.
TEST(Init, MendsWhatARunCutShortLeftAndNothingElse) {
  FakeInstall installed;
  std::string dir = installed.Root / "own";
  ASSERT_EQ("", InitPersonalDirectory(dir, installed.Data).Error);
  WriteFileBytes(dir + "/KALVO.OWN", "");
  fs::remove(dir + "/VUDORER2.EXE");
  WriteFileBytes(dir + "/VUDORER2.EXE", "");
  // The test asks the system layer directly whether the new marker counts as never dated. Where
  // the file system cannot tell, init would not date it either, and the count of 2 below could not
  // be reached.
  system::HeldDirectory held;
  bool made = false;
  ASSERT_EQ(0, held.Open(dir, false, made));
  system::NameFacts marker;
  ASSERT_EQ(0, system::LookAtName(held, "VUDORER2.EXE", marker));
  if (!marker.NeverDated) GTEST_SKIP() << "the file system here does not tell when a file was made";
  InitReport mended = InitPersonalDirectory(dir, installed.Data);
  ASSERT_EQ("", mended.Error);
  EXPECT_EQ(2u, mended.Made.size());
  EXPECT_EQ(CleanStartFrom("!the sample\r\n"), ReadFileBytes(dir + "/KALVO.OWN"));
  EXPECT_EQ(2000 - 1900, LocalTimeOf(dir + "/VUDORER2.EXE").tm_year);

  fs::last_write_time(dir + "/VUDORER2.EXE", fs::file_time_type::clock::now());  // as ONCE dates it
  // The marker's time now differs from the moment it was made, so another init must take it as
  // dated and report nothing made.
  std::string before = RecordTree(dir);
  EXPECT_TRUE(InitPersonalDirectory(dir, installed.Data).Made.empty());
  EXPECT_EQ(before, RecordTree(dir));
}

TEST(Init, WithoutAnInstalledDatabaseMakesNothing) {
  TempDir root;
  // Nothing was ever written under share/kalvo in this root. The personal directory must not
  // appear either, so the database has to be missed before anything is left behind.
  InitReport report = InitPersonalDirectory(root / "own", root / "share/kalvo");
  EXPECT_NE(std::string::npos, report.Error.find("no installed database")) << report.Error;
  EXPECT_FALSE(fs::exists(root / "own"));
}

// The role follows from where a path leads and which file it is. KALVO.OWN has the role None even
// inside the database, beside month files and a sample that are Replaced.
TEST(InstalledRoleOf, LinksIntoItFilesAReinstallReplacesAndTheRest) {
  FakeInstall installed;
  std::string dir = installed.Root / "own";
  ASSERT_EQ("", InitPersonalDirectory(dir, installed.Data).Error);
  InstalledCheck link = ExamineForInstalled(dir + "/KALVO.DEC", installed.Data);
  EXPECT_EQ(InstalledRole::LinkInto, link.Role);
  EXPECT_EQ(fs::canonical(installed.Data + "/KALVO.DEC").string(), link.Target);
  EXPECT_EQ(InstalledRole::Replaced, ExamineForInstalled(installed.Data + "/KALVO.DEC", installed.Data).Role);
  EXPECT_EQ(InstalledRole::Replaced, ExamineForInstalled(installed.Data + "/KALVO.OWN.sample", installed.Data).Role);
  EXPECT_EQ(InstalledRole::None, ExamineForInstalled(installed.Data + "/KALVO.OWN", installed.Data).Role);
  EXPECT_EQ(InstalledRole::None, ExamineForInstalled(dir + "/KALVO.OWN", installed.Data).Role);
  EXPECT_EQ(InstalledRole::None, ExamineForInstalled(dir + "/KALVO.DEC", "").Role);
}

TEST(OwnCopy, TurnsTheLinkIntoAFileAndLeavesTheDatabaseAlone) {
  FakeInstall installed;
  std::string dir = installed.Root / "own";
  ASSERT_EQ("", InitPersonalDirectory(dir, installed.Data).Error);
  std::string database = RecordTree(installed.Data);
  // The link is replaced directly through the system layer, without a command. The role must then
  // change from LinkInto to None, since the path no longer leads into the database.
  ASSERT_EQ(0, system::ReplaceLinkWithCopy(dir + "/KALVO.DEC"));
  EXPECT_FALSE(fs::is_symlink(dir + "/KALVO.DEC"));
  EXPECT_EQ("!KALVO.DEC\r\n", ReadFileBytes(dir + "/KALVO.DEC"));
  EXPECT_EQ(InstalledRole::None, ExamineForInstalled(dir + "/KALVO.DEC", installed.Data).Role);
  EXPECT_EQ(database, RecordTree(installed.Data));
  // No file of this name may remain beside the finished copy.
  EXPECT_FALSE(fs::exists(dir + "/KALVO.DEC.own-copy"));
}

}  // namespace
}  // namespace kalvo::db
