/*
 * Checks three path decisions: the personal data directory from two environment values, the
 * installed database from the program's directory and a setting, and the data directory chosen
 * from facts already gathered. Tables of named rows feed parameterised tests that compare each
 * result with the row's expectation. One further test generates paths in bulk and holds
 * InstalledDatabaseFrom against a reference built on std::filesystem.
 */
#include "system/data_places.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace kalvo::system {
namespace {

// In the inputs nullopt is a variable that is not set, kept apart from one set to an empty string;
// an empty Expected means that no directory can be named.
struct PersonalCase {
  const char* Name;
  std::optional<std::string> XdgDataHome, Home;
  const char* Expected;
  // GoogleTest finds this by argument-dependent lookup and shows the row's name instead of its raw
  // bytes.
  friend void PrintTo(const PersonalCase& c, std::ostream* os) { *os << c.Name; }
};

// An XDG value counts only when it is absolute: "data" falls through to HOME. The rows with a root
// or a trailing slash pin that the join never doubles the slash.
const PersonalCase kPersonalCases[] = {
    {"XdgDataHome", "/x/data", "/home/u", "/x/data/kalvo"},
    {"HomeWithoutXdg", std::nullopt, "/home/u", "/home/u/.local/share/kalvo"},
    {"EmptyXdgIsUnset", "", "/home/u", "/home/u/.local/share/kalvo"},
    {"RelativeXdgIsUnset", "data", "/home/u", "/home/u/.local/share/kalvo"},
    {"XdgDataHomeTheRoot", "/", "/home/u", "/kalvo"},
    {"XdgDataHomeEndingInASlash", "/x/data/", "/home/u", "/x/data/kalvo"},
    {"HomeTheRoot", std::nullopt, "/", "/.local/share/kalvo"},
    {"NeitherKnown", std::nullopt, std::nullopt, ""},
    {"EmptyHome", std::nullopt, "", ""},
};

class PersonalDirectory : public ::testing::TestWithParam<PersonalCase> {};

TEST_P(PersonalDirectory, FollowsTheXdgRule) {
  EXPECT_EQ(GetParam().Expected, PersonalDataDirectory(GetParam().XdgDataHome, GetParam().Home));
}

// The row's name becomes the end of the test's name, as in FollowsTheXdgRule/HomeTheRoot, so it
// must be unique in its table and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Places, PersonalDirectory, ::testing::ValuesIn(kPersonalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct InstalledCase {
  const char* Name;
  const char* ProgramDir;
  const char* Setting;
  const char* Expected;
  friend void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.Name; }
};

// A relative setting starts from the program's directory: from /usr/local/bin, ".." drops bin and
// leaves /usr/local/share/kalvo. At the root ".." stays at the root. An absolute setting ignores
// the program's directory.
const InstalledCase kInstalledCases[] = {
    {"BesideBin", "/usr/local/bin", "../share/kalvo", "/usr/local/share/kalvo"},
    {"RelocatedTree", "/opt/moved/here/bin", "../share/kalvo", "/opt/moved/here/share/kalvo"},
    {"AbsoluteSetting", "/usr/bin", "/srv/kalvo/", "/srv/kalvo"},
    {"ProgramAtTheRoot", "/", "../share/kalvo", "/share/kalvo"},
    {"ProgramDirUnknown", "", "../share/kalvo", ""},
};

class InstalledDatabase : public ::testing::TestWithParam<InstalledCase> {};

TEST_P(InstalledDatabase, IsFoundFromTheProgramsOwnDirectory) {
  EXPECT_EQ(GetParam().Expected, InstalledDatabaseFrom(GetParam().ProgramDir, GetParam().Setting));
}

INSTANTIATE_TEST_SUITE_P(Places, InstalledDatabase, ::testing::ValuesIn(kInstalledCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What the place was made plain by before: std::filesystem's own join and lexically_normal.
std::string PlainByFilesystem(std::string_view program_dir, std::string_view setting) {
  std::filesystem::path path(setting);
  if (!path.is_absolute()) {
    // Only a relative setting needs the program's directory; without one there is no answer.
    if (program_dir.empty()) return {};
    path = std::filesystem::path(program_dir) / path;
  }
  std::string plain = path.lexically_normal().string();
  // lexically_normal keeps a trailing slash, so "/srv/kalvo/" is cut to "/srv/kalvo"; the size
  // test spares the root itself.
  if (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  return plain;
}

// Every path of up to five steps of "a", ".", "..", "" (a doubled slash) and "/", with and
// without a slash in front and behind, as a setting and beside a program directory of each kind.
TEST(InstalledDatabase, IsMadePlainAsTheFilesystemLibraryDoes) {
  const std::string_view steps[] = {"a", "bc", ".", "..", "", "/"};
  std::vector<std::string> paths = {""};
  // Each pass extends only the paths the pass before it added, those from from up to to. With six
  // steps that makes 1 + 6 + 36 + 216 + 1296 + 7776 = 9331 paths, repeats included.
  for (std::size_t from = 0, length = 0; length < 5; ++length) {
    // Fixed before the loop, as paths grows inside it.
    std::size_t to = paths.size();
    for (std::size_t i = from; i < to; ++i) {
      for (std::string_view step : steps) paths.push_back(paths[i] + (paths[i].empty() ? "" : "/") + std::string(step));
    }
    from = to;
  }
  const std::string_view program_dirs[] = {"", "/", "/usr/bin", "/usr/bin/", "//opt//x", "rel/bin", "."};
  std::size_t compared = 0;
  for (const std::string& path : paths) {
    for (const std::string& setting : {path, "/" + path, path + "/", "/" + path + "/"}) {
      for (std::string_view dir : program_dirs) {
        std::string expected = PlainByFilesystem(dir, setting);
        // A result of slashes alone is the root, expected as a single "/"; an empty one is left
        // alone, since it means no place is known.
        if (expected.find_first_not_of('/') == std::string::npos && !expected.empty()) expected = "/";
        // ASSERT ends the test at the first mismatch, which would otherwise be reported for a
        // great many combinations.
        ASSERT_EQ(expected, InstalledDatabaseFrom(dir, setting))
            << "program dir \"" << dir << "\", setting \"" << setting << "\"";
        ++compared;
      }
    }
  }
  // Guards the generator: 9331 paths in 4 forms beside 7 directories give 261268 comparisons,
  // while one step less would give only 43540 and fail here.
  EXPECT_GT(compared, 100000u);
}

struct ChoiceCase {
  const char* Name;
  DataDirFacts Facts;
  DataDirChoice Expected;
  friend void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.Name; }
};

// Longer than the 64 characters that are kept of KALVO. This and kBoth must stay above
// kChoiceCases, which copies them while the file's globals are initialised in order.
const std::string kLong(70, 'k');
const std::array<std::string, 2> kBoth = {"/home/u/.local/share/kalvo", "/usr/share/kalvo"};
constexpr std::array<bool, 2> kBothEnter = {true, true};

// The facts are, in order: KALVO's value, the directory word given, a month file here, the two
// fallback directories (personal, then installed), and whether each can be entered. The rows pin
// that same precedence, with "." as the last resort; an empty fallback is passed over even when
// marked enterable.
const ChoiceCase kChoiceCases[] = {
    {"KalvoOverEverything", {"/data", true, true, kBoth, kBothEnter}, {DataDirSource::Kalvo, "/data"}},
    {"KalvoCutToItsLimit", {kLong, false, false, kBoth, kBothEnter}, {DataDirSource::Kalvo, kLong.substr(0, 64)}},
    {"KalvoOfExactlyTheLimit", {kLong.substr(0, 64), false, false, kBoth, kBothEnter},
     {DataDirSource::Kalvo, kLong.substr(0, 64)}},
    {"KalvoRelative", {"data", false, false, kBoth, kBothEnter}, {DataDirSource::Kalvo, "data"}},
    {"EmptyKalvoIsUnset", {"", false, true, kBoth, kBothEnter}, {DataDirSource::Current, "."}},
    {"DirWordOverMonthFileAndFallbacks", {std::nullopt, true, false, kBoth, kBothEnter},
     {DataDirSource::DirWord, "."}},
    {"MonthFileHereOverFallbacks", {std::nullopt, false, true, kBoth, kBothEnter}, {DataDirSource::Current, "."}},
    {"PersonalFirst", {std::nullopt, false, false, kBoth, kBothEnter}, {DataDirSource::Fallback, kBoth[0]}},
    {"PersonalNotEnterable", {std::nullopt, false, false, kBoth, {false, true}},
     {DataDirSource::Fallback, kBoth[1]}},
    {"PersonalUnknown", {std::nullopt, false, false, {"", kBoth[1]}, {false, true}},
     {DataDirSource::Fallback, kBoth[1]}},
    {"UnknownIsNeverTaken", {std::nullopt, false, false, {"", ""}, kBothEnter}, {DataDirSource::Current, "."}},
    {"NeitherEnterable", {std::nullopt, false, false, kBoth, {false, false}}, {DataDirSource::Current, "."}},
};

class DataDirRule : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DataDirRule, DecidesFromTheFacts) {
  DataDirChoice choice = ChooseDataDirectory(GetParam().Facts);
  // Compared as integers so that a failure prints plain numbers for the scoped enum.
  EXPECT_EQ(static_cast<int>(GetParam().Expected.Source), static_cast<int>(choice.Source));
  EXPECT_EQ(GetParam().Expected.Dir, choice.Dir);
}

INSTANTIATE_TEST_SUITE_P(Places, DataDirRule, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::system
