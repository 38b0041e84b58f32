#include "calendar/program_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace kalvo::calendar {
namespace {

using kalvo::testing::EnterDirectory;
using kalvo::testing::MakeDirectory;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// A tree of candidate places: cwd/, own/ (the program's directory), p1/ and p2/ (PATH).
struct Places {
  Places() {
    for (const char* d : {"cwd", "own", "p1", "p2"}) MakeDirectory(dir / d);
  }
  void Program(const std::string& where, unsigned mode = 0644) {
    WriteFileBytes(dir / (where + "/VUDORER2.EXE"), "MZ");
    std::filesystem::permissions(dir / (where + "/VUDORER2.EXE"), static_cast<std::filesystem::perms>(mode));
  }
  ProgramFile Find() {
    EnterDirectory inside(dir / "cwd");
    return FindProgramFile(kProgramFileName, {dir / "own", "::" + (dir / "p1") + "::" + (dir / "p2") + "/:"});
  }
  TempDir dir;
};

TEST(FindProgramFile, CurrentDirectoryFirst) {
  Places places;
  places.Program("cwd");
  places.Program("own");
  places.Program("p1");
  ProgramFile found = places.Find();
  EXPECT_TRUE(found.Found);
  EXPECT_EQ("VUDORER2.EXE", found.Path);
}

TEST(FindProgramFile, ThenTheProgramsOwnDirectory) {
  Places places;
  places.Program("own");
  places.Program("p1");
  EXPECT_EQ(places.dir / "own/VUDORER2.EXE", places.Find().Path);
}

TEST(FindProgramFile, ThenPathInOrderSkippingEmptyEntries) {
  Places places;
  places.Program("p2");
  EXPECT_EQ(places.dir / "p2/VUDORER2.EXE", places.Find().Path);  // "p2/" is joined without a second slash
  places.Program("p1");
  EXPECT_EQ(places.dir / "p1/VUDORER2.EXE", places.Find().Path);
}

TEST(FindProgramFile, ReadOnlyFilesArePassedOverEvenForRoot) {
  Places places;
  places.Program("cwd", 0444);
  places.Program("own", 0555);
  places.Program("p2");
  EXPECT_EQ(places.dir / "p2/VUDORER2.EXE", places.Find().Path);
}

TEST(FindProgramFile, DirectoriesArePassedOver) {
  Places places;
  MakeDirectory(places.dir / "cwd/VUDORER2.EXE");
  places.Program("p1");
  EXPECT_EQ(places.dir / "p1/VUDORER2.EXE", places.Find().Path);
}

TEST(FindProgramFile, NotFoundGivesTheBareName) {
  Places places;
  WriteFileBytes(places.dir / "cwd/vudorer2.exe", "other case");
  ProgramFile found = places.Find();
  EXPECT_FALSE(found.Found);
  EXPECT_EQ("VUDORER2.EXE", found.Path);
}

}  // namespace
}  // namespace kalvo::calendar
