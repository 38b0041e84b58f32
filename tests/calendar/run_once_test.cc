/*
 * Covers the ONCE option, which keeps its memory in the date stamp of a program file: a run that
 * finds the clock's date there ends silently, and another date is replaced by the clock's. The
 * first fixture calls CheckRunOnce directly inside a temporary directory. The second runs a copy
 * of the whole program, with data, clock and PATH handed over in the environment, and reads
 * output, status and stamp afterwards. Tests set the starting stamp themselves, since writing a
 * file gives it the machine's present time.
 */
#include "calendar/run_once.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/run_program.h"
#include "support/temp_dir.h"
#include "system/files.h"

namespace kalvo::calendar {
namespace {

using kalvo::testing::CopyTree;
using kalvo::testing::CrLfLines;
using kalvo::testing::EnterDirectory;
using kalvo::testing::MakeDirectory;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// EXPECT is used because ASSERT cannot stand in a function that returns a value.
system::FileTime StampOf(const std::string& path) {
  int fd = -1;
  EXPECT_EQ(0, system::OpenFile(path, system::kModeRead, fd));
  system::FileTime stamp;
  EXPECT_EQ(0, system::GetFileTime(fd, stamp));
  system::CloseFile(fd);
  return stamp;
}

// An ASSERT that fails here leaves this helper, not the calling test. Opening for reading is
// enough to set the time.
void SetStamp(const std::string& path, const system::FileTime& stamp) {
  int fd = -1;
  ASSERT_EQ(0, system::OpenFile(path, system::kModeRead, fd));
  ASSERT_EQ(0, system::SetFileTime(fd, stamp));
  system::CloseFile(fd);
}

bool SameTime(const system::FileTime& a, const system::FileTime& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hour == b.Hour && a.Minute == b.Minute &&
         a.Second == b.Second;
}

// The second is odd on purpose: 45 has to come back from the file as 44.
const RunClock kClock = {1991, 12, 16, 1, 10, 30, 45};

// A program file in the current directory with a given stamp.
class CheckRunOnceTest : public ::testing::Test {
 protected:
  // The stamp goes on last, because writing the bytes changes the file's time.
  void Marker(const system::FileTime& stamp) {
    WriteFileBytes(marker_, "MZ");
    SetStamp(marker_, stamp);
  }
  // Declaration order matters: the directory must exist before inside_ enters it and marker_
  // builds a path in it, and on destruction inside_ goes before the directory does.
  TempDir dir_;
  EnterDirectory inside_{dir_.Path};
  std::string marker_ = dir_ / "VUDORER2.EXE";
};

TEST_F(CheckRunOnceTest, NewDayStampsTheClockWithTheSecondMadeEven) {
  Marker({1991, 12, 15, 23, 59, 58});
  EXPECT_EQ(RunOnceVerdict::GoOn, CheckRunOnce(kClock, {}));
  EXPECT_TRUE(SameTime({1991, 12, 16, 10, 30, 44}, StampOf(marker_)));
}

// Time of day plays no part: 00:01:02 and the clock's 10:30:45 are the same day, so the run ends.
TEST_F(CheckRunOnceTest, SameDayEndsTheRunAndLeavesTheStamp) {
  Marker({1991, 12, 16, 0, 1, 2});
  EXPECT_EQ(RunOnceVerdict::AlreadyRanToday, CheckRunOnce(kClock, {}));
  EXPECT_TRUE(SameTime({1991, 12, 16, 0, 1, 2}, StampOf(marker_)));
}

// Dates are tested for being equal, not for being older, so a stamp from 2030 does not block runs
// until then.
TEST_F(CheckRunOnceTest, LaterDateIsReplacedToo) {
  Marker({2030, 1, 1, 12, 0, 0});
  EXPECT_EQ(RunOnceVerdict::GoOn, CheckRunOnce(kClock, {}));
  EXPECT_EQ(1991, StampOf(marker_).Year);
}

// The stamp is today's, which would end the run if the file were writable. GoOn shows that the
// file was not used as a marker.
TEST_F(CheckRunOnceTest, ReadOnlyProgramFileMakesOnceDoNothing) {
  Marker({1991, 12, 16, 0, 1, 2});
  std::filesystem::permissions(marker_, std::filesystem::perms(0444));
  EXPECT_EQ(RunOnceVerdict::GoOn, CheckRunOnce(kClock, {}));
  EXPECT_TRUE(SameTime({1991, 12, 16, 0, 1, 2}, StampOf(marker_)));
}

// None of the places holds a program file: the current directory is empty, the directory given
// does not exist, and the search path is blank.
TEST_F(CheckRunOnceTest, NoProgramFileMakesOnceDoNothing) {
  EXPECT_EQ(RunOnceVerdict::GoOn, CheckRunOnce(kClock, {dir_ / "nowhere", ""}));
}

// Whole runs: the program copied to bin/, a December month file in data/.
class OnceRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyTree(TEST_PROGRAM_PATH, program_);
    // The two z lines close the file. The last two lines of a month file are not listed, so the
    // event has to stand before them.
    WriteFileBytes(dir_ / "data/KALVO.DEC", CrLfLines({"S12161760 Fire", "zzzzzzzzzz", "zzzzzzzzzz"}));
  }
  kalvo::testing::ProgramResult Run(std::vector<std::string> words, const std::string& clock = "1991-12-16 10:30:45") {
    kalvo::testing::ProgramRun run;
    run.Program = program_;
    run.Args = std::move(words);
    run.Env = kalvo::testing::BaseEnvironment();
    run.Env["KALVO"] = dir_ / "data";
    run.Env["KALVO_TEST_CLOCK"] = clock;
    run.Env["PATH"] = path_;
    return kalvo::testing::RunWhole(run);
  }
  TempDir dir_;
  std::string program_ = dir_ / "bin/VUDORER2.EXE";
  // The copy's own directory: the machine's PATH may hold an installed program file, which a run
  // as root would take for the marker when the copy is read-only.
  std::string path_ = dir_ / "bin";
};

TEST_F(OnceRuns, FirstRunListsAndStampsSecondRunIsSilent) {
  SetStamp(program_, {1991, 12, 15, 8, 0, 0});
  kalvo::testing::ProgramResult first = Run({"ONCE", "NOCOLOR", "NOPAUSE"});
  EXPECT_EQ(0, first.Status);
  EXPECT_NE(std::string::npos, first.Stdout.find("In 1760 Fire"));
  EXPECT_TRUE(SameTime({1991, 12, 16, 10, 30, 44}, StampOf(program_)));

  // Another time on the same day: a second run that wrongly stamped again would leave 10:30:44
  // instead of 01:02:04.
  SetStamp(program_, {1991, 12, 16, 1, 2, 4});
  kalvo::testing::ProgramResult second = Run({"ONCE", "NOCOLOR", "NOPAUSE"});
  EXPECT_EQ(0, second.Status);
  EXPECT_EQ("", second.Stdout);
  EXPECT_TRUE(SameTime({1991, 12, 16, 1, 2, 4}, StampOf(program_)));
}

// Late on a summer-time day the stamp must keep the run's own date: read back as summer time, a
// stamp taken for standard time would fall on the next day, and the next run would list again.
TEST_F(OnceRuns, LateOnASummerTimeDayTheSecondRunIsSilent) {
  WriteFileBytes(dir_ / "data/KALVO.JUL", CrLfLines({"S07161969 Launch", "zzzzzzzzzz", "zzzzzzzzzz"}));
  SetStamp(program_, {1991, 7, 15, 8, 0, 0});
  auto run = [&] {
    kalvo::testing::ProgramRun once;
    once.Program = program_;
    once.Args = {"ONCE", "NOCOLOR", "NOPAUSE"};
    once.Env = kalvo::testing::BaseEnvironment();
    once.Env["TZ"] = "CET-1CEST,M3.5.0,M10.5.0/3";  // a rule, so that no time zone files are needed
    once.Env["KALVO"] = dir_ / "data";
    // Half an hour before midnight, so a stamp shifted one hour forward would read 00:30 on the
    // 17th.
    once.Env["KALVO_TEST_CLOCK"] = "1991-07-16 23:30:00";
    once.Env["PATH"] = path_;
    return kalvo::testing::RunWhole(once);
  };
  kalvo::testing::ProgramResult first = run();
  EXPECT_EQ(0, first.Status);
  EXPECT_NE(std::string::npos, first.Stdout.find("Launch"));
  // The stamp is not set again in between: this run must recognise the one the first run wrote.
  kalvo::testing::ProgramResult second = run();
  EXPECT_EQ(0, second.Status);
  EXPECT_EQ("", second.Stdout);
}

TEST_F(OnceRuns, WithoutOnceTheStampIsLeftAlone) {
  SetStamp(program_, {1991, 12, 16, 1, 2, 4});
  EXPECT_EQ(0, Run({"NOCOLOR", "NOPAUSE"}).Status);
  EXPECT_TRUE(SameTime({1991, 12, 16, 1, 2, 4}, StampOf(program_)));
}

TEST_F(OnceRuns, DateWordDoesNotChangeTheDayThatIsMarked) {
  SetStamp(program_, {1991, 12, 16, 1, 2, 4});
  EXPECT_EQ("", Run({"ONCE", "0704"}).Stdout);  // already marked today, whatever day is asked for
  // The clock still says 16 December, so a stamp of 4 July counts as another day and the run
  // lists.
  SetStamp(program_, {1991, 7, 4, 1, 2, 4});
  kalvo::testing::ProgramResult run = Run({"ONCE", "NOCOLOR", "1216", "NOPAUSE"});
  EXPECT_NE(std::string::npos, run.Stdout.find("Checking for History of December 16"));
  EXPECT_EQ(16, StampOf(program_).Day);
}

// Status 3 comes from the impossible date 0431, yet the stamp has moved from the 15th to the 16th:
// the day is marked before the run fails.
TEST_F(OnceRuns, FailingRunHasStillMarkedTheDay) {
  SetStamp(program_, {1991, 12, 15, 1, 2, 4});
  EXPECT_EQ(3, Run({"ONCE", "0431"}).Status);
  EXPECT_EQ(16, StampOf(program_).Day);
}

TEST_F(OnceRuns, MarkerInTheDataDirectoryComesBeforeTheProgramAndPath) {
  // An empty file will do as a marker, since its stamp is what counts. All three candidates start
  // on the 1st, so the one that moves to the 16th is the one chosen.
  WriteFileBytes(dir_ / "data/VUDORER2.EXE", "");
  MakeDirectory(dir_ / "onpath");
  WriteFileBytes(dir_ / "onpath/VUDORER2.EXE", "");
  path_ = dir_ / "onpath";
  SetStamp(dir_ / "data/VUDORER2.EXE", {1991, 12, 1, 0, 0, 0});
  SetStamp(program_, {1991, 12, 1, 0, 0, 0});
  SetStamp(dir_ / "onpath/VUDORER2.EXE", {1991, 12, 1, 0, 0, 0});
  EXPECT_EQ(0, Run({"ONCE", "NOPAUSE"}).Status);
  EXPECT_EQ(16, StampOf(dir_ / "data/VUDORER2.EXE").Day);
  EXPECT_EQ(1, StampOf(program_).Day);
  EXPECT_EQ(1, StampOf(dir_ / "onpath/VUDORER2.EXE").Day);
}

TEST_F(OnceRuns, ReadOnlyProgramFileMakesOnceDoNothing) {
  SetStamp(program_, {1991, 12, 16, 1, 2, 4});
  // Write permission goes but execute stays, so the copy can still be run.
  std::filesystem::permissions(program_, std::filesystem::perms(0555));
  kalvo::testing::ProgramResult run = Run({"ONCE", "NOCOLOR", "NOPAUSE"});
  EXPECT_NE(std::string::npos, run.Stdout.find("In 1760 Fire"));
  EXPECT_TRUE(SameTime({1991, 12, 16, 1, 2, 4}, StampOf(program_)));
}

}  // namespace
}  // namespace kalvo::calendar
