// The shape of the source tree: every include under src/ and tools/ points to its own folder or to
// one below it, never up and never sideways, and so does every include among kalvo-db's own
// folders; no units include each other round in a cycle; and only the platform layer and the
// tests' support speak POSIX.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace kalvo::testing {
namespace {

namespace fs = std::filesystem;

// The program's folders, bottom to top. kalvo-db (tools/) stands beside run/: it may use every
// folder of src/ but the program's own top.
constexpr std::array<std::string_view, 6> kLayers = {"shared", "system", "calendar", "events", "listing", "run"};

// A layer's rank is its index in kLayers, so the order of that array is the rule itself: "shared"
// gives 0 and "events" gives 3. A name that is not listed, the empty string included, gives
// nullopt, which callers must test before they compare ranks.
std::optional<std::size_t> RankOf(std::string_view layer) {
  auto it = std::find(kLayers.begin(), kLayers.end(), layer);
  if (it == kLayers.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kLayers.begin());
}

// kalvo-db's own folders under tools/kalvo_db/, bottom to top. Its dispatcher (tool.cc, main.cc)
// lies in tools/kalvo_db/ itself, above them all.
constexpr std::array<std::string_view, 6> kToolLayers = {"output", "text", "entries", "files", "formats", "commands"};
constexpr std::string_view kToolRoot = "tools/kalvo_db/";

std::optional<std::size_t> ToolRankOf(std::string_view folder) {
  auto it = std::find(kToolLayers.begin(), kToolLayers.end(), folder);
  if (it == kToolLayers.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kToolLayers.begin());
}

// The rank among kalvo-db's folders of one of its files; the dispatcher's is above every folder's.
std::optional<std::size_t> ToolRankOfFile(std::string_view path) {
  if (!path.starts_with(kToolRoot)) return std::nullopt;
  path.remove_prefix(kToolRoot.size());
  std::size_t slash = path.find('/');
  if (slash == std::string_view::npos) return kToolLayers.size();
  return ToolRankOf(path.substr(0, slash));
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

bool IsTestCode(std::string_view path) {
  return path.starts_with("tests/") || path.find("/tests/") != std::string_view::npos;
}

// The folder an include names first, when it is one of the tree's own: a layer, tools/ or the
// tests' support/. Empty for a neighbour ("check.h") and for a library's header (<gtest/gtest.h>).
std::string ProjectFolderOf(std::string_view target) {
  std::size_t slash = target.find('/');
  if (slash == std::string_view::npos) return "";
  std::string folder(target.substr(0, slash));
  return RankOf(folder) || ToolRankOf(folder) || folder == "tools" || folder == "support" ? folder : "";
}

// What is wrong with a file of kalvo-db including from the folder `to` ("" for a bare name), by
// the tool's own folders, or nothing: a file in one of them includes its own folder and those
// below it, and names them with their folder ("text/utf8.h"), so that none reaches the
// dispatcher's tool.h by its bare name. Test code may include every unit.
std::optional<std::string> ToolFolderViolation(std::string_view path, const std::string& to, const std::string& shown) {
  if (IsTestCode(path)) return std::nullopt;
  std::optional<std::size_t> rank = ToolRankOfFile(path);
  if (!rank) return "lies in none of kalvo-db's folders (" + std::string(path) + ")";
  if (*rank == kToolLayers.size()) return std::nullopt;  // the dispatcher, on top
  std::string folder(kToolLayers[*rank]);
  if (to.empty()) {
    return "includes " + shown + " by its bare name: a file in kalvo-db's " + folder +
           "/ names the tool's headers with their folder";
  }
  std::optional<std::size_t> target = ToolRankOf(to);
  if (!target || *target <= *rank) return std::nullopt;
  return "includes " + shown + ": kalvo-db's " + folder + "/ may include only its own folder and those below it, and " +
         to + "/ lies above it";
}

// What is wrong with `path` including `target` ("quoted" or <angled>), or nothing. A quoted include
// without a folder is one of the including file's neighbours; test code may also include the
// tests' support/.
std::optional<std::string> Violation(std::string_view path, std::string_view target, bool angled = false) {
  std::size_t slash = target.find('/');
  std::string to = slash == std::string_view::npos ? "" : std::string(target.substr(0, slash));
  if (angled && ProjectFolderOf(target).empty()) return std::nullopt;  // the library's, not the tree's
  std::string from = LayerOfFile(path);
  if (from != "tools" && !RankOf(from)) return "lies in no layer (" + std::string(path) + ")";
  std::string shown = angled ? "<" + std::string(target) + ">" : "\"" + std::string(target) + "\"";
  if (from == "tools") {
    if (std::optional<std::string> inside = ToolFolderViolation(path, to, shown)) return inside;
  }
  if (to.empty()) return std::nullopt;
  if (to == "support" && IsTestCode(path)) return std::nullopt;
  if (ToolRankOf(to)) {
    if (from == "tools") return std::nullopt;
    return "includes " + shown + ": " + to + "/ is one of kalvo-db's folders, which nothing outside tools/ includes";
  }
  if (to == from) return std::nullopt;
  if (to != "tools" && !RankOf(to)) return "includes " + shown + ", whose folder " + to + "/ is no layer";
  if (from == "tools") {
    if (to != "run") return std::nullopt;
    return "includes " + shown + ": tools/ may include every folder of src/ but run/, the program's own top";
  }
  if (to != "tools" && *RankOf(to) < *RankOf(from)) return std::nullopt;
  bool beside = to != "tools" && *RankOf(to) == *RankOf(from);
  return "includes " + shown + ": " + from + "/ may include only the folders below it, and " + to + "/ " +
         (beside ? "stands beside it" : "lies above it");
}

// Whether a header in angle brackets is the platform's: every one named with ".h" (<unistd.h>,
// <sys/stat.h>, and the C library's own names, which C++ spells <cstdio>) but the tree's own, the
// libraries' (GoogleTest, libical) and the compiler's vector intrinsics (<emmintrin.h>).
bool IsPlatformHeader(std::string_view target) {
  if (!target.ends_with(".h") || !ProjectFolderOf(target).empty()) return false;
  for (std::string_view library : {"gtest/", "gmock/", "libical/"}) {
    if (target.starts_with(library)) return false;
  }
  return !target.ends_with("intrin.h");
}

// The one file outside the platform layer that may include one platform header: kalvo-db's code
// pages convert through iconv.
struct PlatformException {
  std::string_view Path, Header;
};
constexpr PlatformException kPlatformExceptions[] = {{"tools/kalvo_db/text/code_page.cc", "iconv.h"}};

// What is wrong with `path` including <target>, or nothing.
std::optional<std::string> PlatformViolation(std::string_view path, std::string_view target) {
  if (!IsPlatformHeader(target)) return std::nullopt;
  if (path.starts_with("src/system/") || path.starts_with("tests/support/")) return std::nullopt;
  for (const PlatformException& exception : kPlatformExceptions) {
    if (path == exception.Path && target == exception.Header) return std::nullopt;
  }
  return "includes <" + std::string(target) +
         ">, a POSIX header: only src/system/ and tests/support/ speak to the platform (and " +
         std::string(kPlatformExceptions[0].Path) + " to <" + std::string(kPlatformExceptions[0].Header) + ">)";
}

struct Include {
  std::string Path;  // under the source root
  int Line = 0;
  std::string Target;
  bool Angled = false;
};

// The includes of one file, quoted and angled.
void ReadIncludes(const fs::path& file, const std::string& path, std::vector<Include>& includes) {
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string_view rest = line;
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with("#")) continue;
    rest.remove_prefix(1);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (!rest.starts_with("include")) continue;
    rest.remove_prefix(7);
    rest.remove_prefix(std::min(rest.find_first_not_of(" \t"), rest.size()));
    if (rest.empty() || (rest[0] != '"' && rest[0] != '<')) continue;
    std::size_t close = rest.find(rest[0] == '"' ? '"' : '>', 1);
    if (close == std::string_view::npos) continue;
    includes.push_back({path, number, std::string(rest.substr(1, close - 1)), rest[0] == '<'});
  }
}

std::vector<Include> IncludesUnder(const fs::path& root, std::string_view folder) {
  std::vector<Include> includes;
  if (!fs::is_directory(root / folder)) return includes;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file()) continue;
    std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cc") continue;
    ReadIncludes(entry.path(), fs::relative(entry.path(), root).generic_string(), includes);
  }
  std::sort(includes.begin(), includes.end(),
            [](const Include& a, const Include& b) { return a.Path != b.Path ? a.Path < b.Path : a.Line < b.Line; });
  return includes;
}

// Every include of the whole tree: the program, kalvo-db, the tests and the fuzz targets.
std::vector<Include> AllIncludes() {
  std::vector<Include> all;
  for (std::string_view folder : {"src", "tools", "tests", "fuzz"}) {
    std::vector<Include> some = IncludesUnder(SOURCE_DIR, folder);
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

// A unit is foo.h with foo.cc: a path under the root without its extension.
std::string UnitOf(std::string_view path) { return std::string(path.substr(0, path.rfind('.'))); }

// The file an include names, as the build finds it: beside the including file, then in the folders
// the targets add to the search (src/, tests/, kalvo-db's own and its tests'); empty for a library's.
std::string ResolvedPath(const fs::path& root, const Include& include) {
  std::string beside = fs::path(include.Path).parent_path().generic_string();
  for (const std::string& base : {beside, std::string("src"), std::string("tests"), std::string("tools/kalvo_db"),
                                  std::string("tools/kalvo_db/tests")}) {
    if (include.Angled && base == beside) continue;
    fs::path candidate = fs::path(base) / include.Target;
    if (fs::is_regular_file(root / candidate)) return candidate.lexically_normal().generic_string();
  }
  return "";
}

using UnitGraph = std::map<std::string, std::set<std::string>>;

// One line per group of units that include each other round, each with one way round it, shortest
// first from the group's first unit: "a -> b -> a". Empty when there is none.
std::string CyclesOf(const UnitGraph& graph) {
  // Tarjan's strongly connected components, in the graph's sorted order.
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::set<std::string>> groups;
  int next = 0;
  auto visit = [&](auto&& self, const std::string& unit) -> void {
    index[unit] = low[unit] = next++;
    stack.push_back(unit);
    on_stack.insert(unit);
    auto edges = graph.find(unit);
    if (edges != graph.end()) {
      for (const std::string& to : edges->second) {
        if (!index.count(to)) {
          self(self, to);
          low[unit] = std::min(low[unit], low[to]);
        } else if (on_stack.count(to)) {
          low[unit] = std::min(low[unit], index[to]);
        }
      }
    }
    if (low[unit] != index[unit]) return;
    std::set<std::string> group;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      on_stack.erase(member);
      group.insert(member);
    } while (member != unit);
    if (group.size() > 1) groups.push_back(group);
  };
  for (const auto& [unit, edges] : graph) {
    if (!index.count(unit)) visit(visit, unit);
  }
  std::sort(groups.begin(), groups.end());
  std::string report;
  for (const std::set<std::string>& group : groups) {
    // The shortest way from the group's first unit round to itself, inside the group.
    const std::string& start = *group.begin();
    std::map<std::string, std::string> came_from;
    std::vector<std::string> queue = {start};
    std::string last;
    for (std::size_t at = 0; at < queue.size() && last.empty(); ++at) {
      for (const std::string& to : graph.at(queue[at])) {
        if (!group.count(to)) continue;
        if (to == start) {
          last = queue[at];
          break;
        }
        if (came_from.emplace(to, queue[at]).second) queue.push_back(to);
      }
    }
    std::vector<std::string> way = {start};
    for (std::string unit = last; unit != start; unit = came_from.at(unit)) way.insert(way.begin() + 1, unit);
    std::string line = "include cycle between " + std::to_string(group.size()) + " units: ";
    for (const std::string& unit : way) line += unit + " -> ";
    report += line + start + "\n";
  }
  return report;
}

// The units of the tree and the units each includes.
UnitGraph GraphOf(const fs::path& root, const std::vector<Include>& includes) {
  UnitGraph graph;
  for (const Include& include : includes) {
    std::string from = UnitOf(include.Path);
    graph[from];
    std::string resolved = ResolvedPath(root, include);
    if (resolved.empty() || UnitOf(resolved) == from) continue;
    graph[from].insert(UnitOf(resolved));
    graph[UnitOf(resolved)];
  }
  return graph;
}

struct RuleCase {
  const char* Name;
  const char* Path;
  const char* Target;
  bool Angled;
  bool Allowed;
  // GoogleTest finds this by argument lookup and shows the name instead of the bytes of the
  // struct.
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.Name; }
};

const RuleCase kRuleCases[] = {
    {"Down", "src/events/event_files.h", "calendar/run_date.h", false, true},
    {"DownToShared", "src/system/console_style.h", "shared/run_options.h", false, true},
    {"OwnFolder", "src/listing/paging.cc", "listing/record_match.h", false, true},
    {"Up", "src/events/event_files.h", "listing/listing_state.h", false, false},
    {"UpInAngleBrackets", "src/events/event_files.h", "listing/listing_state.h", true, false},
    {"DownInAngleBrackets", "src/events/event_files.h", "system/files.h", true, true},
    {"LibraryInAngleBrackets", "src/shared/user_error.h", "string", true, true},
    {"UpToRun", "src/calendar/run_date.h", "run/options.h", false, false},
    {"SharedIncludesNothingAbove", "src/shared/user_error.h", "system/console_out.h", false, false},
    {"ToolsUseListing", "tools/kalvo_db/entries/check.cc", "listing/record_match.h", false, true},
    {"ToolsUseEvents", "tools/kalvo_db/entries/check.cc", "events/event_files.h", false, true},
    {"ToolsNeverUseRun", "tools/kalvo_db/files/data_directory.cc", "run/run_sequence.h", false, false},
    {"ToolsNeverUseRunInAngleBrackets", "tools/kalvo_db/files/data_directory.cc", "run/run_sequence.h", true, false},
    {"NothingIncludesTools", "src/run/run_sequence.cc", "tools/kalvo_db/entries/check.h", false, false},
    {"NothingIncludesAFolderOfTools", "src/run/run_sequence.cc", "entries/check.h", false, false},
    {"ToolFolderOwn", "tools/kalvo_db/entries/check.cc", "entries/event_lines.h", false, true},
    {"ToolFolderDown", "tools/kalvo_db/entries/entry.cc", "text/utf8.h", false, true},
    {"ToolFolderDownInAngleBrackets", "tools/kalvo_db/entries/entry.cc", "text/utf8.h", true, true},
    {"ToolFolderUp", "tools/kalvo_db/entries/entry.cc", "formats/foreign_read.h", false, false},
    {"ToolFolderUpInAngleBrackets", "tools/kalvo_db/entries/entry.cc", "formats/foreign_read.h", true, false},
    {"ToolOutputIncludesNothingOfTheTool", "tools/kalvo_db/output/tool_output.cc", "text/utf8.h", false, false},
    {"ToolCommandsUseEveryFolder", "tools/kalvo_db/commands/import_command.cc", "output/tool_output.h", false, true},
    {"ToolDispatcherOnTop", "tools/kalvo_db/tool.cc", "commands/command.h", false, true},
    {"ToolDispatcherItsOwnHeader", "tools/kalvo_db/main.cc", "tool.h", false, true},
    {"ToolFolderNamesByFolder", "tools/kalvo_db/commands/check_command.cc", "command.h", false, false},
    {"ToolFolderNeverReachesTheDispatcher", "tools/kalvo_db/commands/check_command.cc", "tool.h", false, false},
    {"ToolFileInNoFolder", "tools/kalvo_db/extra/thing.cc", "text/utf8.h", false, false},
    {"ToolTestsIncludeEveryUnit", "tools/kalvo_db/tests/tool_run.h", "tool.h", false, true},
    {"TestSupportFromTestCode", "tools/kalvo_db/tests/add_test.cc", "support/temp_dir.h", false, true},
    {"TestSupportNotFromTheProgram", "src/run/main.cc", "support/temp_dir.h", false, false},
    {"UnknownFolder", "src/run/main.cc", "extra/thing.h", false, false},
    {"FileInNoLayer", "src/other/thing.cc", "system/files.h", false, false},
};

class LayerRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(LayerRule, AllowsOnlyDownwardIncludes) {
  std::optional<std::string> violation = Violation(GetParam().Path, GetParam().Target, GetParam().Angled);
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
  EXPECT_EQ("includes <run/options.h>: tools/ may include every folder of src/ but run/, the program's own top",
            Violation("tools/kalvo_db/commands/arguments.cc", "run/options.h", true).value_or(""));
  EXPECT_EQ("includes \"formats/foreign_read.h\": kalvo-db's entries/ may include only its own folder and those "
            "below it, and formats/ lies above it",
            Violation("tools/kalvo_db/entries/entry.cc", "formats/foreign_read.h").value_or(""));
}

struct PlatformCase {
  const char* Name;
  const char* Path;
  const char* Header;
  bool Allowed;
  friend void PrintTo(const PlatformCase& c, std::ostream* os) { *os << c.Name; }
};

const PlatformCase kPlatformCases[] = {
    {"SystemSpeaksPosix", "src/system/files.cc", "unistd.h", true},
    {"SystemSysFolder", "src/system/whole_files.cc", "sys/xattr.h", true},
    {"TestSupport", "tests/support/temp_dir.cc", "fcntl.h", true},
    {"EventsNever", "src/events/event_files.cc", "unistd.h", false},
    {"RunNever", "src/run/run_sequence.cc", "signal.h", false},
    {"ToolsNever", "tools/kalvo_db/files/file_store.cc", "sys/stat.h", false},
    {"TestsOutsideSupport", "tests/events/text_stream_test.cc", "fcntl.h", false},
    {"ToolTestsOutsideSupport", "tools/kalvo_db/tests/rewrite_test.cc", "sys/xattr.h", false},
    {"CodePageUnitMayUseIconv", "tools/kalvo_db/text/code_page.cc", "iconv.h", true},
    {"CodePageUnitNothingElse", "tools/kalvo_db/text/code_page.cc", "unistd.h", false},
    {"IconvNowhereElse", "tools/kalvo_db/text/utf8.cc", "iconv.h", false},
    {"OwnToolHeaderInAngleBrackets", "tools/kalvo_db/entries/entry.cc", "text/utf8.h", true},
    {"CLibraryNameIsThePlatforms", "src/listing/styling.cc", "string.h", false},
    {"StandardLibrary", "src/events/event_files.cc", "cstdio", true},
    {"OwnHeaderInAngleBrackets", "src/events/event_files.cc", "system/files.h", true},
    {"GoogleTest", "tests/events/text_stream_test.cc", "gtest/gtest.h", true},
    {"Libical", "tools/kalvo_db/formats/ical_export.cc", "libical/ical.h", true},
    {"CompilerIntrinsics", "src/events/month_scan.cc", "emmintrin.h", true},
};

class PlatformRule : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformRule, KeepsPosixHeadersInTheSystemLayerAndTestSupport) {
  std::optional<std::string> violation = PlatformViolation(GetParam().Path, GetParam().Header);
  EXPECT_EQ(GetParam().Allowed, !violation.has_value()) << violation.value_or("");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformRule, ::testing::ValuesIn(kPlatformCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(IncludeCycles, AreNamedTheShortestWayRoundFromTheirFirstUnit) {
  UnitGraph graph = {{"a", {"b"}}, {"b", {"c", "d"}}, {"c", {"a"}}, {"d", {"b"}}, {"e", {"a"}},
                     {"x", {"y"}}, {"y", {"x"}}};
  EXPECT_EQ("include cycle between 4 units: a -> b -> c -> a\ninclude cycle between 2 units: x -> y -> x\n",
            CyclesOf(graph));
  EXPECT_EQ("", CyclesOf({{"a", {"b"}}, {"b", {"c"}}, {"a2", {"c"}}}));
}

TEST(Layering, ReadsQuotedAndAngledIncludes) {
  TempDir dir;
  WriteFileBytes(dir / "x.cc", "#include \"system/files.h\"\n  #  include <events/event_files.h>\n#include <string>\n"
                               "// #include \"run/options.h\"\n#define X 1\n");
  std::vector<Include> includes;
  ReadIncludes(dir / "x.cc", "src/listing/x.cc", includes);
  ASSERT_EQ(3u, includes.size());
  EXPECT_EQ("system/files.h", includes[0].Target);
  EXPECT_FALSE(includes[0].Angled);
  EXPECT_EQ("events/event_files.h", includes[1].Target);
  EXPECT_TRUE(includes[1].Angled);
  EXPECT_EQ(2, includes[1].Line);
  EXPECT_EQ("string", includes[2].Target);
}

TEST(Layering, EveryIncludeUnderSrcAndToolsPointsDown) {
  std::vector<Include> includes = IncludesUnder(SOURCE_DIR, "src");
  std::vector<Include> tools = IncludesUnder(SOURCE_DIR, "tools");
  includes.insert(includes.end(), tools.begin(), tools.end());
  ASSERT_GT(includes.size(), 100u) << "the source tree was not found under " << SOURCE_DIR;
  std::string report;
  for (const Include& include : includes) {
    if (std::optional<std::string> violation = Violation(include.Path, include.Target, include.Angled)) {
      report += include.Path + ":" + std::to_string(include.Line) + ": " + *violation + "\n";
    }
  }
  EXPECT_EQ("", report) << "bottom to top: shared/ system/ calendar/ events/ listing/, then run/ and tools/; in "
                            "tools/kalvo_db/: output/ text/ entries/ files/ formats/ commands/, then the dispatcher";
}

TEST(Layering, NoUnitsIncludeEachOtherRound) {
  std::vector<Include> includes = AllIncludes();
  ASSERT_GT(includes.size(), 100u) << "the source tree was not found under " << SOURCE_DIR;
  UnitGraph graph = GraphOf(SOURCE_DIR, includes);
  ASSERT_TRUE(graph.count("src/run/run_sequence") && graph.at("src/run/run_sequence").count("src/events/event_files"))
      << "the includes were not followed to their files";
  EXPECT_EQ("", CyclesOf(graph));
}

TEST(Layering, OnlyTheSystemLayerAndTestSupportIncludePosixHeaders) {
  std::vector<Include> includes = AllIncludes();
  ASSERT_GT(includes.size(), 100u) << "the source tree was not found under " << SOURCE_DIR;
  std::string report;
  for (const Include& include : includes) {
    if (!include.Angled) continue;
    if (std::optional<std::string> violation = PlatformViolation(include.Path, include.Target)) {
      report += include.Path + ":" + std::to_string(include.Line) + ": " + *violation + "\n";
    }
  }
  EXPECT_EQ("", report);
}

}  // namespace
}  // namespace kalvo::testing
