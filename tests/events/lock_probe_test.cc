/*
 * Checks when LockingProbe turns SharingAvailable on: it needs DOS 3 or later and a program file
 * whose first 10000 bytes can be locked. A Probe object gives each test its own directory, where
 * the program file is looked for. A region held by another process or a missing file is silent,
 * while a file that is found but cannot be opened returns an error. The open mode is shared
 * between tests, so those that change it reset it.
 */
#include "events/lock_probe.h"

#include <gtest/gtest.h>

#include "events/shared_read.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::events {
namespace {

using kalvo::testing::EnterDirectory;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

struct Probe {
  Probe() { locks.Dos = {5, 0}; }
  TempDir dir;
  // Must follow dir, whose path its initializer reads; members are destroyed in reverse, so this
  // one ends before the directory object does.
  EnterDirectory inside{dir.Path};
  LockState locks;
  calendar::ProgramSearchPlaces places{"", ""};
};

TEST(LockingProbe, LockThatWorksMakesSharingAvailable) {
  Probe probe;
  WriteFileBytes(probe.dir / "VUDORER2.EXE", "MZ");  // shorter than the region: the region is asked all the same
  EXPECT_EQ(std::nullopt, LockingProbe(probe.locks, probe.places));
  EXPECT_TRUE(probe.locks.SharingAvailable);
}

TEST(LockingProbe, RegionLockedByAnotherProcessQuietlyGivesNoSharing) {
  Probe probe;
  WriteFileBytes(probe.dir / "VUDORER2.EXE", std::string(20000, 'x'));
  kalvo::testing::HeldLock other(probe.dir / "VUDORER2.EXE", 5000, 10);
  EXPECT_EQ(std::nullopt, LockingProbe(probe.locks, probe.places));
  EXPECT_FALSE(probe.locks.SharingAvailable);
}

TEST(LockingProbe, LockOnTheLastByteOfTheRegionGivesNoSharing) {
  Probe probe;
  WriteFileBytes(probe.dir / "VUDORER2.EXE", std::string(20000, 'x'));
  kalvo::testing::HeldLock other(probe.dir / "VUDORER2.EXE", 9999, 1);
  LockingProbe(probe.locks, probe.places);
  EXPECT_FALSE(probe.locks.SharingAvailable);
}

TEST(LockingProbe, LockBeyondTheRegionDoesNotMatter) {
  Probe probe;
  WriteFileBytes(probe.dir / "VUDORER2.EXE", std::string(20000, 'x'));
  // The region is bytes 0 to 9999, so a lock starting at 10000 is the first that misses it.
  kalvo::testing::HeldLock other(probe.dir / "VUDORER2.EXE", 10000, 10);
  LockingProbe(probe.locks, probe.places);
  EXPECT_TRUE(probe.locks.SharingAvailable);
}

TEST(LockingProbe, NoProgramFileQuietlyGivesNoSharing) {
  Probe probe;
  EXPECT_EQ(std::nullopt, LockingProbe(probe.locks, probe.places));
  EXPECT_FALSE(probe.locks.SharingAvailable);
}

TEST(LockingProbe, DosTwoNeverProbes) {
  Probe probe;
  probe.locks.Dos = {2, 11};
  WriteFileBytes(probe.dir / "VUDORER2.EXE", "MZ");
  EXPECT_EQ(std::nullopt, LockingProbe(probe.locks, probe.places));
  EXPECT_FALSE(probe.locks.SharingAvailable);
  // With DOS 2 both calls return 1 for the very region the probe would ask for.
  EXPECT_EQ(1, LockRegion(probe.locks, 0, 0, 10000));
  EXPECT_EQ(1, UnlockRegion(probe.locks, 0, 0, 10000));
  // Not even opened: a program file that could not be opened ends nothing before DOS 3.
  SetDosOpenMode(system::kAccessBits);
  MaybeUserError error = LockingProbe(probe.locks, probe.places);
  ResetSharedDriver();
  EXPECT_EQ(std::nullopt, error);
}

TEST(LockingProbe, FoundButNotOpenableEndsWithItsMessage) {
  Probe probe;
  WriteFileBytes(probe.dir / "VUDORER2.EXE", "MZ");
  SetDosOpenMode(system::kAccessBits);  // access 7, which no open grants, as a file the network denies
  MaybeUserError error = LockingProbe(probe.locks, probe.places);
  // Reset before the assertion, which leaves the test on failure and would carry the refused mode
  // into later tests.
  ResetSharedDriver();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(66, static_cast<int>(error->Code));  // the exit status, which scripts test by its number
  EXPECT_EQ("Unable to open VUDORER2.EXE for Locking test", error->Line);
}

}  // namespace
}  // namespace kalvo::events
