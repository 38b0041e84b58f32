/*
 * Builds small trees of symbolic links in a temporary directory and checks what FollowOwnLinks
 * returns for them: the reason it stopped, the path it stopped at, and the error, target or owner
 * that goes with that reason. The first table varies the length and kind of a chain of the
 * runner's own links. The later tests give one link to another user, first as the last component
 * and then as a directory on the way. Those cases skip themselves when the owner can't be changed.
 */
#include "system/links.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/file_owner.h"
#include "support/temp_dir.h"

namespace kalvo::system {
namespace {

namespace fs = std::filesystem;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

// A chain of links l<Links> -> ... -> l1 -> file, each relative or absolute, and where it stops.
struct ChainCase {
  // Becomes the suffix of the test's name, so it must be unique in the table and hold only letters
  // and digits.
  const char* Name;
  int Links;
  bool Relative;
  bool FileThere;
  LinkStop Expected;
  // Relative to the temporary directory, which doesn't exist yet when the table is built.
  const char* StopsAt;
  friend void PrintTo(const ChainCase& c, std::ostream* os) { *os << c.Name; }
};

// The last two rows pin the limit from both sides: with kMaxLinkHops + 1 links, following
// kMaxLinkHops of them leads to l1, which is still a link, so the walk stops there.
const ChainCase kChainCases[] = {
    {"NoLink", 0, false, true, LinkStop::End, "file"},
    {"NothingThere", 0, false, false, LinkStop::Unreadable, "file"},
    {"OwnRelativeLink", 1, true, true, LinkStop::End, "file"},
    {"OwnAbsoluteLink", 1, false, true, LinkStop::End, "file"},
    {"LinkToNothing", 1, true, false, LinkStop::Unreadable, "file"},
    {"AsManyLinksAsTheKernelFollows", kMaxLinkHops, true, true, LinkStop::End, "file"},
    {"OneLinkMore", kMaxLinkHops + 1, false, true, LinkStop::TooManyLinks, "l1"},
};

class OwnLinkChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(OwnLinkChain, EndsWhereTheRuleSays) {
  const ChainCase& c = GetParam();
  TempDir dir;
  if (c.FileThere) WriteFileBytes(dir / "file", "x");
  std::string next = "file";
  // Built from the file outwards, so next ends as the chain's head: two links give l1 -> file, l2
  // -> l1 and a start at l2. With no links the walk starts at the file's own name.
  for (int i = 1; i <= c.Links; ++i) {
    fs::create_symlink(c.Relative ? next : dir / next, dir / ("l" + std::to_string(i)));
    next = "l" + std::to_string(i);
  }
  LinkEnd end = FollowOwnLinks(dir / next);
  EXPECT_EQ(static_cast<int>(c.Expected), static_cast<int>(end.Stop));
  EXPECT_EQ(dir / c.StopsAt, end.Path);
  // Running out of hops is no system error: Error stays 0 there, as at a normal end.
  EXPECT_EQ(c.Expected == LinkStop::Unreadable ? ENOENT : 0, end.Error);
}

INSTANTIATE_TEST_SUITE_P(Links, OwnLinkChain, ::testing::ValuesIn(kChainCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(OwnLinks, StopAtAnotherUsersLinkAndTellWhereItLeadsAndWhoMadeIt) {
  TempDir dir;
  WriteFileBytes(dir / "file", "x");
  fs::create_symlink("file", dir / "theirs");
  fs::create_symlink("theirs", dir / "mine");
  // uid 4101 has no account, so the link is another user's whoever runs the test (65534 may be the runner).
  if (!kalvo::testing::SetOwner(dir / "theirs", 4101, 4101, true)) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  LinkEnd end = FollowOwnLinks(dir / "mine");
  EXPECT_EQ(static_cast<int>(LinkStop::OthersLink), static_cast<int>(end.Stop));
  EXPECT_EQ(dir / "theirs", end.Path);
  // The target is the link's own text, not joined to its directory.
  EXPECT_EQ("file", end.Target);
  EXPECT_EQ(4101u, end.Owner);
}

// A link to a directory on the way, and whose it is: the walk holds it to the same rule as the last
// link. "theirs" and "mine" lead to the directory real/, which holds the file.
struct StepCase {
  const char* Name;
  const char* Given;
  bool TheirsIsOthers;  // "theirs" given to another user, uid 4101 (the case needs root)
  LinkStop Expected;
  const char* StopsAt;
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.Name; }
};

// Removing ".." from the text alone would turn theirs/../real/file into real/file and miss the
// foreign link. The last row has a foreign link beside the path, which must not matter, and
// expects the path back unshortened.
const StepCase kStepCases[] = {
    {"OwnDirectoryLink", "mine/file", false, LinkStop::End, "mine/file"},
    {"OthersDirectoryLink", "theirs/file", true, LinkStop::OthersLink, "theirs"},
    {"OthersLinkBeforeADotDot", "theirs/../real/file", true, LinkStop::OthersLink, "theirs"},
    {"OthersLinkDeeperInAnOwnLinksTarget", "via", true, LinkStop::OthersLink, "theirs"},
    {"OthersLinkBehindAnOwnDirectoryLink", "mine/../theirs/file", true, LinkStop::OthersLink, "theirs"},
    {"DotDotWalkedWithoutALink", "real/../real/file", true, LinkStop::End, "real/../real/file"},
};

class LinkSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(LinkSteps, AreHeldToTheRuleOfLinks) {
  const StepCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir / "real/file", "x");
  fs::create_symlink("real", dir / "mine");
  fs::create_symlink(dir / "real", dir / "theirs");
  // Names no directory link itself: "theirs" comes up only once this link's target is walked.
  fs::create_symlink("theirs/file", dir / "via");
  if (c.TheirsIsOthers && !kalvo::testing::SetOwner(dir / "theirs", 4101, 4101, true)) {
    GTEST_SKIP() << "giving a link to another user needs root";
  }
  LinkEnd end = FollowOwnLinks(dir / c.Given);
  EXPECT_EQ(static_cast<int>(c.Expected), static_cast<int>(end.Stop));
  EXPECT_EQ(dir / c.StopsAt, end.Path);
  if (c.Expected == LinkStop::OthersLink) {
    EXPECT_EQ(dir / "real", end.Target);
    EXPECT_EQ(4101u, end.Owner);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkSteps, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::system
