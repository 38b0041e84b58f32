/*
 * Checks locking, reading and replacing of whole files on a real file system, each test in a
 * temporary directory of its own. The rewrite tests mostly pass a HeldFile through Take and then
 * ReplaceHeldFile, and compare bytes, modes and the names left in the directory. The lock tests
 * set several DirectoryLock objects against each other in one process and watch the lock file
 * appear and go. Results are errno values, with 0 for success.
 */
#include "system/whole_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include "support/file_owner.h"
#include "support/temp_dir.h"

namespace kalvo::system {
namespace {

namespace fs = std::filesystem;
using kalvo::testing::OwnerOf;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  // Directory iteration has no set order, so the names are sorted before a test compares the whole
  // list; ".kalvo-db.lock" comes first because '.' sorts below the letters.
  std::sort(names.begin(), names.end());
  return names;
}

// Takes a file as a rewrite does: its directory locked, then read.
int Take(const std::string& path, HeldFile& file) {
  file.Given = file.Path = path;
  // The lock comes before the read, so that the bytes kept are those of a file already held; when
  // it is refused, nothing is read.
  if (int error = file.Lock.TryLock(path); error != 0) return error;
  return ReadHeldFile(file);
}

TEST(ReplaceHeldFile, KeepsTheModeAndPutsTheOldBytesInTheBackup) {
  TempDir dir;
  WriteFileBytes(dir / "f", "old");
  // 0640 differs from the 0644 a new file gets under the common umask 022, so a mode that was not
  // carried over shows.
  fs::permissions(dir / "f", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  HeldFile file;
  ASSERT_EQ(0, Take(dir / "f", file));
  EXPECT_TRUE(file.Existed);
  EXPECT_EQ("old", file.Bytes);
  ReplaceFailure failure = ReplaceHeldFile(file, "new", true);
  EXPECT_EQ(0, failure.Error);
  EXPECT_EQ("new", ReadFileBytes(dir / "f"));
  EXPECT_EQ("old", ReadFileBytes(dir / "f.bak"));
  EXPECT_EQ(0640u, OwnerOf(dir / "f").Mode);
  EXPECT_EQ(0640u, OwnerOf(dir / "f.bak").Mode);
  EXPECT_EQ((std::vector<std::string>{".kalvo-db.lock", "f", "f.bak"}), NamesIn(dir.Path));  // still locked
}

// A directory put in the file's place after the read: the rename is the step that fails, and the
// new file goes again.
TEST(ReplaceHeldFile, NamesTheFailedStepAndLeavesNoScratchFile) {
  TempDir dir;
  WriteFileBytes(dir / "f", "old");
  HeldFile file;
  ASSERT_EQ(0, Take(dir / "f", file));
  fs::remove(dir / "f");
  // Writing f/inside makes f a directory, and a plain file cannot be renamed onto one. This fails
  // for root too, which a missing permission would not.
  WriteFileBytes(dir / "f/inside", "x");
  ReplaceFailure failure = ReplaceHeldFile(file, "new", false);
  EXPECT_EQ(static_cast<int>(ReplaceStep::Rename), static_cast<int>(failure.Step));
  EXPECT_EQ(EISDIR, failure.Error);
  EXPECT_EQ((std::vector<std::string>{".kalvo-db.lock", "f"}), NamesIn(dir.Path));
}

TEST(ReplaceHeldFile, ANewFileInAMissingDirectoryFailsAtTheScratchFile) {
  TempDir dir;
  HeldFile file;
  // Without Take nothing is locked or read: the HeldFile carries just its names.
  file.Given = file.Path = dir / "gone/f";
  ReplaceFailure failure = ReplaceHeldFile(file, "new", true);
  EXPECT_EQ(static_cast<int>(ReplaceStep::Scratch), static_cast<int>(failure.Step));
  EXPECT_EQ(ENOENT, failure.Error);
}

TEST(DirectoryLock, IsRefusedWhileAnotherHoldsItAndTakenOnceItIsFree) {
  TempDir dir;
  DirectoryLock lock;
  {
    kalvo::testing::HeldDirectoryLock other(dir.Path);
    EXPECT_EQ(EWOULDBLOCK, lock.TryLock(dir / "f"));
    EXPECT_EQ(EWOULDBLOCK, lock.Await(0));
  }
  EXPECT_EQ(0, lock.TryLock(dir / "f"));
  // The paths differ, f and g, yet the second lock is refused: the lock is on the directory. It
  // must also hold between two objects of one process, which fcntl record locks, owned by the
  // process, would not give.
  DirectoryLock second;
  EXPECT_EQ(EWOULDBLOCK, second.TryLock(dir / "g"));
}

// The lock file's mode while it is held: only those who may write in the directory may open it.
struct LockModeCase {
  const char* Name;
  unsigned DirMode;
  bool GroupOfAnother;  // the directory's group is 65534 (needs root), not the test's own
  unsigned Expected;
  // googletest finds this by argument lookup; without it a failing case is printed as raw bytes.
  friend void PrintTo(const LockModeCase& c, std::ostream* os) { *os << c.Name; }
};

// Write bits of the directory decide, not read bits: 0750 lets the group read and gives 0600, 0775
// lets it write and gives 0660, and 01777 gives 0666.
const LockModeCase kLockModeCases[] = {
    {"OneUsersDirectory", 0755, false, 0600},
    {"GroupMayOnlyRead", 0750, true, 0600},
    {"GroupMayWrite", 0775, true, 0660},
    {"SetgidGroupDirectory", 02775, true, 0660},
    {"EveryoneMayWriteSticky", 01777, false, 0666},
};

class LockFileMode : public ::testing::TestWithParam<LockModeCase> {};

TEST_P(LockFileMode, IsTheDirectorysWritersAccessAndTheFileGoesWithTheLock) {
  const LockModeCase& c = GetParam();
  TempDir dir;
  if (c.GroupOfAnother && !kalvo::testing::SetOwner(dir.Path, OwnerOf(dir.Path).Uid, 65534)) {
    GTEST_SKIP() << "a directory of another group needs root";
  }
  // This is a chmod, which the umask does not cut, so 01777 arrives whole.
  fs::permissions(dir.Path, fs::perms(c.DirMode));
  std::string lock_file = dir / ".kalvo-db.lock";
  {
    DirectoryLock lock;
    ASSERT_EQ(0, lock.TryLock(dir / "f"));
    EXPECT_EQ(c.Expected, OwnerOf(lock_file, true).Mode);
    // Group access is right only if the file has the directory's group, so the groups are compared
    // for 0660 and 0666 but not for 0600.
    if ((c.Expected & 0060) != 0) EXPECT_EQ(OwnerOf(dir.Path).Gid, OwnerOf(lock_file, true).Gid);
  }
  EXPECT_FALSE(kalvo::testing::PathExists(lock_file));
}

// The case name becomes the end of the test's name, so it must be unique and hold no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Directories, LockFileMode, ::testing::ValuesIn(kLockModeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LockFile, OneThatOthersMayOpenIsMadeTheWritersOnly) {
  TempDir dir;
  WriteFileBytes(dir / ".kalvo-db.lock", "");
  fs::permissions(dir / ".kalvo-db.lock", fs::perms(0644));
  DirectoryLock lock;
  ASSERT_EQ(0, lock.TryLock(dir / "f"));
  EXPECT_EQ(0600u, OwnerOf(dir / ".kalvo-db.lock").Mode);
}

TEST(LockFile, ALinkOrADirectoryInItsPlaceIsRefused) {
  TempDir dir;
  WriteFileBytes(dir / "elsewhere", "");
  // A real lock file with 0644 would be narrowed to 0600, so following the link would show in the
  // last check.
  fs::permissions(dir / "elsewhere", fs::perms(0644));
  fs::create_symlink(dir / "elsewhere", dir / ".kalvo-db.lock");
  DirectoryLock lock;
  EXPECT_EQ(ELOOP, lock.TryLock(dir / "f"));
  EXPECT_TRUE(lock.Facts().IsLink);
  EXPECT_EQ(dir / ".kalvo-db.lock", lock.Facts().Path);
  // Removes the link itself, not its target, which frees the name for the directory.
  fs::remove(dir / ".kalvo-db.lock");
  fs::create_directory(dir / ".kalvo-db.lock");
  EXPECT_EQ(EISDIR, lock.TryLock(dir / "f"));
  EXPECT_EQ(0644u, OwnerOf(dir / "elsewhere").Mode);  // never made the writers' own through the link
}

// The holder removes the lock file as it lets go; one who waited on that file then holds a file
// nobody else will open, and opens the name again: still only one holds the lock.
TEST(LockFile, AWaiterOnARemovedLockFileOpensTheNameAgain) {
  TempDir dir;
  // The optional lets reset() destroy the first lock in mid-test while the second lives on.
  std::optional<DirectoryLock> first(std::in_place);
  ASSERT_EQ(0, first->TryLock(dir / "f"));
  DirectoryLock second;
  ASSERT_EQ(EWOULDBLOCK, second.TryLock(dir / "f"));
  EXPECT_EQ(0, second.Holder().Pid);  // a holder in this very process is not told
  first.reset();
  EXPECT_FALSE(kalvo::testing::PathExists(dir / ".kalvo-db.lock"));
  EXPECT_EQ(0, second.Await(1));
  EXPECT_TRUE(kalvo::testing::PathExists(dir / ".kalvo-db.lock"));
  DirectoryLock third;
  // Had the second locked the removed file, this one would lock the file now under the name and
  // get 0.
  EXPECT_EQ(EWOULDBLOCK, third.TryLock(dir / "f"));
}

TEST(ReadWholeFile, RefusesAFifoUnreadAndADirectory) {
  TempDir dir;
  ASSERT_EQ(0, kalvo::testing::MakeFifo(dir / "fifo"));
  std::string bytes;
  // A plain open of a FIFO that has no writer blocks, so a reader that did not guard against it
  // would hang here.
  EXPECT_EQ(EINVAL, ReadWholeFile(dir / "fifo", bytes));
  EXPECT_EQ(EISDIR, ReadWholeFile(dir.Path, bytes));
}

TEST(ReplaceLinkWithCopy, PutsACopyOverTheLinkAndLeavesItsTargetAlone) {
  TempDir dir;
  WriteFileBytes(dir / "db/f", "theirs");
  fs::permissions(dir / "db/f", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directories(dir / "mine");
  fs::create_symlink(dir / "db/f", dir / "mine/f");
  ASSERT_EQ(0, ReplaceLinkWithCopy(dir / "mine/f"));
  // Reading mine/f gives "theirs" through the link as well, so only this check tells a copy from
  // an untouched link.
  EXPECT_FALSE(fs::is_symlink(dir / "mine/f"));
  EXPECT_EQ("theirs", ReadFileBytes(dir / "mine/f"));
  EXPECT_EQ(0444u, OwnerOf(dir / "mine/f").Mode);
  EXPECT_EQ((std::vector<std::string>{"f"}), NamesIn(dir / "mine"));
  EXPECT_EQ("theirs", ReadFileBytes(dir / "db/f"));
}

}  // namespace
}  // namespace kalvo::system
