#include "calendar/program_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/file_owner.h"
#include "support/installation.h"
#include "support/temp_dir.h"
#include "system/files.h"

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
    WriteFileBytes(dir / (where + "/VUDORER2.EXE"), "MZ " + where);  // each candidate tells its place
    std::filesystem::permissions(dir / (where + "/VUDORER2.EXE"), static_cast<std::filesystem::perms>(mode));
  }
  // The search's outcome, its open checked and closed: the file found, or none.
  ProgramFile Find() {
    EnterDirectory inside(dir / "cwd");
    ProgramFile found =
        FindProgramFile(kProgramFileName, {dir / "own", "::" + (dir / "p1") + "::" + (dir / "p2") + "/:"});
    EXPECT_EQ(found.Found, found.Handle >= 0);
    if (found.Handle >= 0) {
      char bytes[64];
      std::size_t got = 0;
      EXPECT_EQ(0, system::ReadFile(found.Handle, bytes, sizeof bytes, got));
      EXPECT_EQ(kalvo::testing::ReadFileBytes(found.Path), std::string(bytes, got)) << found.Path;
      system::CloseFile(found.Handle);
    }
    return found;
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

// A candidate in the current directory that is no plain file of the right owner, and whether the
// search takes it (else it goes on to p1/, which holds a real one).
struct OddCandidateCase {
  const char* Name;
  bool Taken;
  friend void PrintTo(const OddCandidateCase& c, std::ostream* os) { *os << c.Name; }
};

const OddCandidateCase kOddCandidates[] = {
    {"LinkOfAnotherUser", false}, {"OwnLink", true}, {"LinkToADevice", false}, {"Fifo", false},
};

class OddCandidate : public ::testing::TestWithParam<OddCandidateCase> {};

// A link is followed only when the running user or root made it, and only to a regular file; a
// FIFO is passed over at once, never waited on.
TEST_P(OddCandidate, IsTakenOnlyWhenPlainAndOwned) {
  std::string name = GetParam().Name;
  std::optional<unsigned> other = kalvo::testing::UnprivilegedUser();
  if (name == "LinkOfAnotherUser" && !other) GTEST_SKIP() << "planting a link of another user takes root";
  std::string missing = kalvo::testing::MissingSecondUser();
  if (name == "LinkOfAnotherUser" && !missing.empty()) GTEST_SKIP() << missing;
  Places places;
  places.Program("p1");
  places.Program("p2");
  std::string candidate = places.dir / "cwd/VUDORER2.EXE";
  if (name == "LinkOfAnotherUser" || name == "OwnLink") {
    std::filesystem::create_symlink(places.dir / "p2/VUDORER2.EXE", candidate);
    if (other) {
      ASSERT_TRUE(kalvo::testing::SetOwner(candidate, name == "OwnLink" ? 0 : *other, 0, true));
    }
  }
  if (name == "LinkToADevice") std::filesystem::create_symlink("/dev/null", candidate);
  if (name == "Fifo") {
    ASSERT_EQ(0, kalvo::testing::MakeFifo(candidate));
  }
  ProgramFile found = places.Find();
  EXPECT_TRUE(found.Found);
  EXPECT_EQ(GetParam().Taken ? std::string("VUDORER2.EXE") : places.dir / "p1/VUDORER2.EXE", found.Path);
  int fd = -1;
  int error = system::OpenFile(candidate, system::kModeReadWrite, fd);
  EXPECT_EQ(GetParam().Taken, error == 0) << error;
  if (error == 0) system::CloseFile(fd);
}

INSTANTIATE_TEST_SUITE_P(Candidates, OddCandidate, ::testing::ValuesIn(kOddCandidates),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::calendar
