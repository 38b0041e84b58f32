// The one-way order of the source folders: every quoted include under src/ and tools/ points to
// its own folder or to one below it, never up and never sideways.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::testing {
namespace {

namespace fs = std::filesystem;

// Bottom to top.
constexpr std::array<std::string_view, 7> kLayers = {"shared", "system", "calendar", "events",
                                                     "listing", "run", "tools"};

// A layer's rank is its index in kLayers, so the order of that array is the rule itself: "shared"
// gives 0 and "events" gives 3. A name that is not listed, the empty string included, gives
// nullopt, which callers must test before they compare ranks.
std::optional<std::size_t> RankOf(std::string_view layer) {
  auto it = std::find(kLayers.begin(), kLayers.end(), layer);
  if (it == kLayers.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kLayers.begin());
}

// The layer a file lies in, from its path under the source root: src/<layer>/... or tools/...
std::string LayerOfFile(std::string_view path) {
  // The tools tree has no layer folders inside it, so everything below it counts as one layer,
  // whatever its subfolder.
  if (path.starts_with("tools/")) return "tools";
  if (!path.starts_with("src/")) return "";
  path.remove_prefix(4);
  std::size_t slash = path.find('/');
  // For "src/events/event_files.h" the rest is "events/event_files.h" and the slash at 6 yields
  // "events". A file directly in src/ has no slash left and yields "", which has no rank.
  return slash == std::string_view::npos ? "" : std::string(path.substr(0, slash));
}

bool IsTestCode(std::string_view path) { return path.find("/tests/") != std::string_view::npos; }

// What is wrong with `path` including "target", or nothing. An include without a folder is
// one of the including file's neighbours; test code may also include the tests' support/.
std::optional<std::string> Violation(std::string_view path, std::string_view target) {
  std::string from = LayerOfFile(path);
  // Checked before the target is looked at, so a file outside the layers is reported even when it
  // includes a mere neighbour.
  if (!RankOf(from)) return "lies in no layer (" + std::string(path) + ")";
  std::size_t slash = target.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string to(target.substr(0, slash));
  // This has to come before the rank test, because "support" is not in kLayers and would be
  // reported as no layer.
  if (to == "support" && IsTestCode(path)) return std::nullopt;
  // Only the first folder of each path is compared, so different subfolders of one layer may
  // include each other.
  if (to == from) return std::nullopt;
  // Both ranks are known to exist after this line, which the dereferences below rely on.
  if (!RankOf(to)) return "includes \"" + std::string(target) + "\", whose folder " + to + "/ is no layer";
  // From events (3) to calendar (2) is 2 < 3 and allowed; from events to listing (4) falls through
  // to the message.
  if (*RankOf(to) < *RankOf(from)) return std::nullopt;
  return "includes \"" + std::string(target) + "\": " + from + "/ may include only the folders below it, and " +
         to + "/ " + (*RankOf(to) == *RankOf(from) ? "stands beside it" : "lies above it");
}

// Path and Target are the two arguments of Violation; Line, counted from 1, serves the sorting and
// the report.
struct Include {
  std::string Path;  // under the source root
  int Line = 0;
  std::string Target;
};

// The quoted includes of one file.
void ReadIncludes(const fs::path& file, const std::string& path, std::vector<Include>& includes) {
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view rest = line;
    // On a blank line the search gives npos; the min turns that into the whole length, since
    // removing more than the view holds is undefined.
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with("#")) continue;
    rest.remove_prefix(1);
    // Blanks may also stand between the # and the word, as in "#  include".
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with("include")) continue;
    std::size_t open = rest.find('"');
    // An include in angle brackets has no quote; npos is then carried over to close, so that open
    // + 1 cannot wrap round to 0.
    std::size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
    if (close == std::string_view::npos) continue;
    // For include "a/b.h" the quotes are at 8 and 14, so 5 characters from position 9 are taken.
    includes.push_back({path, number, std::string(rest.substr(open + 1, close - open - 1))});
  }
}

std::vector<Include> IncludesUnder(const fs::path& root, std::string_view folder) {
  std::vector<Include> includes;
  // A folder that does not exist makes the iterator throw, which fails the test. The order of the
  // entries is unspecified.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cc") continue;
    // The path is made relative to the root and given forward slashes, because LayerOfFile matches
    // it against "src/" and "tools/".
    ReadIncludes(entry.path(), fs::relative(entry.path(), root).generic_string(), includes);
  }
  return includes;
}

struct RuleCase {
  const char* Name;
  const char* Path;
  const char* Target;
  bool Allowed;
  // GoogleTest finds this by argument lookup and shows the name instead of the bytes of the
  // struct.
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.Name; }
};

// The paths need not exist on disk, as Violation works on the text alone.
const RuleCase kRuleCases[] = {
    {"Down", "src/events/event_files.h", "calendar/run_date.h", true},
    {"DownToShared", "src/system/console_style.h", "shared/run_options.h", true},
    {"OwnFolder", "src/listing/paging.cc", "listing/record_match.h", true},
    {"Up", "src/events/event_files.h", "listing/listing_state.h", false},
    {"UpToRun", "src/calendar/run_date.h", "run/options.h", false},
    {"SharedIncludesNothingAbove", "src/shared/user_error.h", "system/console_out.h", false},
    {"ToolsOnTop", "tools/kalvo_db/check.cc", "events/event_files.h", true},
    {"ToolsNeighbour", "tools/kalvo_db/check.cc", "event_lines.h", true},
    {"NothingIncludesTools", "src/run/run_sequence.cc", "tools/kalvo_db/check.h", false},
    {"TestSupportFromTestCode", "tools/kalvo_db/tests/add_test.cc", "support/temp_dir.h", true},
    {"TestSupportNotFromTheProgram", "src/run/main.cc", "support/temp_dir.h", false},
    {"UnknownFolder", "src/run/main.cc", "extra/thing.h", false},
    {"FileInNoLayer", "src/other/thing.cc", "system/files.h", false},
};

class LayerRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LayerRule, AllowsOnlyDownwardIncludes) {
  std::optional<std::string> violation = Violation(GetParam().Path, GetParam().Target);
  EXPECT_EQ(GetParam().Allowed, !violation.has_value()) << violation.value_or("");
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LayerRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Layering, NamesBothFoldersOfAnUpwardInclude) {
  EXPECT_EQ("includes \"listing/listing_state.h\": events/ may include only the folders below it, and "
            "listing/ lies above it",
            Violation("src/events/event_files.h", "listing/listing_state.h").value_or(""));
}

TEST(Layering, EveryIncludeUnderSrcAndToolsPointsDown) {
  std::vector<Include> includes = IncludesUnder(SOURCE_DIR, "src");
  std::vector<Include> tools = IncludesUnder(SOURCE_DIR, "tools");
  includes.insert(includes.end(), tools.begin(), tools.end());
  // An empty or misplaced tree would have no violations and pass unnoticed; this stops the test
  // first.
  ASSERT_GT(includes.size(), 100u) << "the source tree was not found under " << SOURCE_DIR;
  // Sorting by file and then line keeps the report the same whatever order the directories were
  // read in.
  std::sort(includes.begin(), includes.end(),
            [](const Include& a, const Include& b) { return a.Path != b.Path ? a.Path < b.Path : a.Line < b.Line; });
  // Violations are gathered rather than asserted one by one, so a single run shows them all.
  std::string report;
  for (const Include& include : includes) {
    if (std::optional<std::string> violation = Violation(include.Path, include.Target)) {
      report += include.Path + ":" + std::to_string(include.Line) + ": " + *violation + "\n";
    }
  }
  EXPECT_EQ("", report) << "bottom to top: shared/ system/ calendar/ events/ listing/ run/ tools/";
}

}  // namespace
}  // namespace kalvo::testing
