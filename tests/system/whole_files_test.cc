#include "system/whole_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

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
  std::sort(names.begin(), names.end());
  return names;
}

// Takes a file as a rewrite does: its directory locked, then read.
int Take(const std::string& path, HeldFile& file) {
  file.Given = file.Path = path;
  if (int error = file.Lock.TryLock(path); error != 0) return error;
  return ReadHeldFile(file);
}

TEST(ReplaceHeldFile, KeepsTheModeAndPutsTheOldBytesInTheBackup) {
  TempDir dir;
  WriteFileBytes(dir / "f", "old");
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
  EXPECT_EQ((std::vector<std::string>{"f", "f.bak"}), NamesIn(dir.Path));
}

// A directory put in the file's place after the read: the rename is the step that fails, and the
// new file goes again.
TEST(ReplaceHeldFile, NamesTheFailedStepAndLeavesNoScratchFile) {
  TempDir dir;
  WriteFileBytes(dir / "f", "old");
  HeldFile file;
  ASSERT_EQ(0, Take(dir / "f", file));
  fs::remove(dir / "f");
  WriteFileBytes(dir / "f/inside", "x");
  ReplaceFailure failure = ReplaceHeldFile(file, "new", false);
  EXPECT_EQ(static_cast<int>(ReplaceStep::Rename), static_cast<int>(failure.Step));
  EXPECT_EQ(EISDIR, failure.Error);
  EXPECT_EQ((std::vector<std::string>{"f"}), NamesIn(dir.Path));
}

TEST(ReplaceHeldFile, ANewFileInAMissingDirectoryFailsAtTheScratchFile) {
  TempDir dir;
  HeldFile file;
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
  DirectoryLock second;
  EXPECT_EQ(EWOULDBLOCK, second.TryLock(dir / "g"));
}

TEST(ReadWholeFile, RefusesAFifoUnreadAndADirectory) {
  TempDir dir;
  ASSERT_EQ(0, kalvo::testing::MakeFifo(dir / "fifo"));
  std::string bytes;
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
  EXPECT_FALSE(fs::is_symlink(dir / "mine/f"));
  EXPECT_EQ("theirs", ReadFileBytes(dir / "mine/f"));
  EXPECT_EQ(0444u, OwnerOf(dir / "mine/f").Mode);
  EXPECT_EQ((std::vector<std::string>{"f"}), NamesIn(dir / "mine"));
  EXPECT_EQ("theirs", ReadFileBytes(dir / "db/f"));
}

}  // namespace
}  // namespace kalvo::system
