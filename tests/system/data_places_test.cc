/*
 * Checks two path rules with tables of cases: the personal directory from two optional settings,
 * and the installed database from the program's directory and a setting. The inputs are passed as
 * arguments, so the tests need not change the environment. An empty expected path means that no
 * place can be told.
 */
#include "system/data_places.h"

#include <gtest/gtest.h>

namespace kalvo::system {
namespace {

struct PersonalCase {
  const char* Name;
  // nullopt stands for a variable that is not set, "" for one set to nothing; the cases expect the
  // same result for both.
  std::optional<std::string> XdgDataHome, Home;
  const char* Expected;
  friend void PrintTo(const PersonalCase& c, std::ostream* os) { *os << c.Name; }
};

// Only an absolute XdgDataHome counts: "/x/data" gives "/x/data/kalvo", while an empty one or
// "data" falls back to .local/share under Home.
const PersonalCase kPersonalCases[] = {
    {"XdgDataHome", "/x/data", "/home/u", "/x/data/kalvo"},
    {"HomeWithoutXdg", std::nullopt, "/home/u", "/home/u/.local/share/kalvo"},
    {"EmptyXdgIsUnset", "", "/home/u", "/home/u/.local/share/kalvo"},
    {"RelativeXdgIsUnset", "data", "/home/u", "/home/u/.local/share/kalvo"},
    {"NeitherKnown", std::nullopt, std::nullopt, ""},
    {"EmptyHome", std::nullopt, "", ""},
};

class PersonalDirectory : public ::testing::TestWithParam<PersonalCase> {};

TEST_P(PersonalDirectory, FollowsTheXdgRule) {
  EXPECT_EQ(GetParam().Expected, PersonalDataDirectory(GetParam().XdgDataHome, GetParam().Home));
}

INSTANTIATE_TEST_SUITE_P(Places, PersonalDirectory, ::testing::ValuesIn(kPersonalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

struct InstalledCase {
  const char* Name;
  const char* ProgramDir;
  const char* Setting;
  const char* Expected;
  friend void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.Name; }
};

// A relative setting starts at the program's directory: /usr/local/bin with ../share/kalvo gives
// /usr/local/share/kalvo, and at the root the .. stays at the root. An absolute setting stands
// alone and loses its final slash.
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

}  // namespace
}  // namespace kalvo::system
