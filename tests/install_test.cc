// `cmake --install` of this build tree, and the installed program run on the installed database.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

#include "support/installation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"

namespace kalvo::testing {
namespace {

namespace fs = std::filesystem;

const char* const kMonthFiles[] = {"KALVO.JAN", "KALVO.FEB", "KALVO.MAR", "KALVO.APR", "KALVO.MAY", "KALVO.JUN",
                                   "KALVO.JUL", "KALVO.AUG", "KALVO.SEP", "KALVO.OCT", "KALVO.NOV", "KALVO.DEC"};

// A manual page as installed under a prefix: its /usr/local data directory is the prefix's, as roff spells it.
std::string ManualPageFor(const std::string& page, const std::string& data_dir) {
  std::string roff;
  for (char c : data_dir) roff += c == '-' ? std::string("\\-") : std::string(1, c);
  std::string text = ReadFileBytes(std::string(SOURCE_DIR) + "/man/" + page);
  const std::string from = "/usr/local/share/kalvo";
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + roff.size())) {
    text.replace(at, from.size(), roff);
  }
  return text;
}

// Whether an executable still carries its symbol table or debugging information.
bool HasSymbols(const std::string& path) {
  std::string bytes = ReadFileBytes(path);
  return bytes.find(std::string(".symtab\0", 8)) != std::string::npos ||
         bytes.find(std::string(".debug_info\0", 12)) != std::string::npos;
}

// Installs the build tree: with a prefix, and DESTDIR when one is given. The installer's own output.
std::string Install(const std::string& prefix, const std::string& destdir = "") {
  ProgramRun run;
  run.Program = CMAKE_COMMAND_PATH;
  run.Args = {"--install", BUILD_DIR, "--prefix", prefix};
  run.Env = BaseEnvironment();
  if (!destdir.empty()) run.Env["DESTDIR"] = destdir;
  run.TimeoutSeconds = 60;
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  return result.Stdout;
}

// The PATH of a run of an installed program: its own bin/, never the machine's, where a packaged
// program file may be that a run as root would take for the run-once marker.
std::string PathOf(const std::string& program) { return fs::path(program).parent_path().string(); }

// A run of an installed program with KALVO at a data directory.
ProgramResult RunInstalled(const std::string& program, const std::string& data, std::vector<std::string> words) {
  ProgramRun run;
  run.Program = program;
  run.Args = std::move(words);
  run.Env = BaseEnvironment();
  run.Env["PATH"] = PathOf(program);
  run.Env["KALVO"] = data;
  return RunWhole(run);
}

// The lines of a listing's history section: those between its header and the closing line.
int HistoryLines(const std::string& output) {
  std::size_t start = output.find("Events in History on January 1:");
  if (start == std::string::npos) return 0;
  std::istringstream rest(output.substr(start));
  int count = 0;
  for (std::string line; std::getline(rest, line);) {
    if (line.rfind("In ", 0) == 0) ++count;
  }
  return count;
}

struct InstallCase {
  const char* Name;
  bool WithDestDir;  // install with DESTDIR=<tmp> and the prefix /usr; otherwise with the prefix <tmp>
  friend void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.Name; }
};

constexpr InstallCase kInstallCases[] = {{"Prefix", false}, {"DestDir", true}};

class Installed : public ::testing::TestWithParam<InstallCase> {};

TEST_P(Installed, ProgramLinkDatabaseAndManualPagesInPlaceAndTheProgramLists) {
  TempDir scratch;
  std::string root = GetParam().WithDestDir ? scratch / "usr" : scratch.Path;
  if (GetParam().WithDestDir) {
    Install("/usr", scratch.Path);
  } else {
    Install(scratch.Path);
  }

  EXPECT_TRUE(fs::is_regular_file(root + "/bin/VUDORER2.EXE"));
  EXPECT_NE(fs::perms::none, fs::status(root + "/bin/VUDORER2.EXE").permissions() & fs::perms::others_exec);
  ASSERT_TRUE(fs::is_symlink(root + "/bin/kalvo"));
  EXPECT_EQ("VUDORER2.EXE", fs::read_symlink(root + "/bin/kalvo").string());
  EXPECT_TRUE(fs::is_regular_file(root + "/bin/kalvo-db"));
  EXPECT_FALSE(HasSymbols(root + "/bin/VUDORER2.EXE"));
  EXPECT_FALSE(HasSymbols(root + "/bin/kalvo-db"));
  for (const char* name : kMonthFiles) {
    EXPECT_EQ(ReadFileBytes(std::string(DATA_DIR) + "/" + name), ReadFileBytes(root + "/share/kalvo/" + name)) << name;
  }
  std::string sample = ReadFileBytes(std::string(DATA_DIR) + "/KALVO.OWN");
  EXPECT_EQ(sample, ReadFileBytes(root + "/share/kalvo/KALVO.OWN"));
  EXPECT_EQ(sample, ReadFileBytes(root + "/share/kalvo/KALVO.OWN.sample"));
  // The pages name where the database is, not where a staged install put it.
  std::string data_dir = (GetParam().WithDestDir ? std::string("/usr") : root) + "/share/kalvo";
  for (const char* page : {"kalvo.1", "kalvo-db.1"}) {
    EXPECT_EQ(ManualPageFor(page, data_dir), ReadFileBytes(root + "/share/man/man1/" + page)) << page;
  }

  ProgramResult result = RunInstalled(root + "/bin/kalvo", root + "/share/kalvo", {"NOPAUSE", "NOCOLOR", "0101"});
  EXPECT_EQ(0, result.Status);
  std::string header = ReadFileBytes(std::string(DATA_DIR) + "/KALVO.JAN");
  header = header.substr(1, header.find('\r') - 1);
  EXPECT_NE(std::string::npos, result.Stdout.find("Searching: \"KALVO.JAN\" - " + header)) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(" Important Birthdays on January 1: \r\nIn ")) << result.Stdout;
  EXPECT_LE(3, HistoryLines(result.Stdout)) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(" That's all for KALVO! \r\n"));
}

INSTANTIATE_TEST_SUITE_P(Ways, Installed, ::testing::ValuesIn(kInstallCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The build tree's own program keeps what the install strips, or the test above could not fail.
TEST(InstalledBinaries, AreStrippedOfWhatTheBuildTreeKeeps) { EXPECT_TRUE(HasSymbols(PROGRAM_PATH)); }

// A reinstall brings a new database, and never replaces the personal file its user changed.
TEST(Reinstall, ReplacesTheMonthFilesAndKeepsAChangedPersonalFile) {
  TempDir scratch;
  Install(scratch.Path);
  std::string data = scratch / "share/kalvo";
  std::string own = ReadFileBytes(data + "/KALVO.OWN") + "B12241990 Someone of my own born\r\n";
  WriteFileBytes(data + "/KALVO.OWN", own);
  WriteFileBytes(data + "/KALVO.JAN", "!an older database\r\n");

  std::string log = Install(scratch.Path);
  EXPECT_EQ(own, ReadFileBytes(data + "/KALVO.OWN"));
  EXPECT_NE(std::string::npos, log.find("KALVO.OWN.sample")) << log;
  EXPECT_EQ(ReadFileBytes(std::string(DATA_DIR) + "/KALVO.JAN"), ReadFileBytes(data + "/KALVO.JAN"));
}

// The recipe for ONCE beside an installed program file that its user cannot write: a data
// directory of the user's own, with the database copied in and an empty VUDORER2.EXE as the marker.
TEST(InstalledOnce, NeedsTheUsersOwnMarkerBesideAProgramFileItCannotWrite) {
  TempDir scratch;
  Install(scratch.Path);
  std::string program = scratch / "bin/kalvo";
  // No write bit: what a root-owned program file is to its users (and to the search, even for root).
  fs::permissions(scratch / "bin/VUDORER2.EXE", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  auto program_time = fs::last_write_time(scratch / "bin/VUDORER2.EXE");
  std::string own = scratch / "home/.local/share/kalvo";
  CopyTree(scratch / "share/kalvo", own);
  const std::vector<std::string> words = {"ONCE", "NOPAUSE", "NOCOLOR"};

  // Without the marker ONCE quietly does nothing: every run lists.
  for (int run = 0; run < 2; ++run) {
    ProgramResult result = RunInstalled(program, own, words);
    EXPECT_EQ(0, result.Status);
    EXPECT_NE(std::string::npos, result.Stdout.find(" That's all for KALVO! ")) << "run " << run;
  }

  WriteFileBytes(own + "/VUDORER2.EXE", "");
  fs::last_write_time(own + "/VUDORER2.EXE", fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  ProgramResult first = RunInstalled(program, own, words);
  EXPECT_EQ(0, first.Status);
  EXPECT_NE(std::string::npos, first.Stdout.find(" That's all for KALVO! "));
  ProgramResult second = RunInstalled(program, own, words);
  EXPECT_EQ(0, second.Status);
  EXPECT_EQ("", second.Stdout);
  EXPECT_EQ(program_time, fs::last_write_time(scratch / "bin/VUDORER2.EXE"));
}

// A run of an installed program as a user's shell starts it: HOME set, no KALVO, started where
// there is no month file.
ProgramResult RunAsUser(const std::string& program, const std::string& home, std::vector<std::string> words) {
  ProgramRun run;
  run.Program = program;
  run.Args = std::move(words);
  run.Env = BaseEnvironment();
  run.Env["PATH"] = PathOf(program);
  run.Env["HOME"] = home;
  run.Cwd = home;
  return RunWhole(run);
}

struct PersonalCase {
  const char* Name;
  bool PrefixIsHomeLocal;  // make install PREFIX=$HOME/.local: the personal directory is the installed one
  friend void PrintTo(const PersonalCase& c, std::ostream* os) { *os << c.Name; }
};

constexpr PersonalCase kPersonalCases[] = {{"SeparatePrefix", false}, {"PrefixIsHomeLocal", true}};

class PersonalInstall : public ::testing::TestWithParam<PersonalCase> {};

TEST_P(PersonalInstall, KeepsItsEntryAndMarkerOverAReinstallAndFollowsTheNewDatabase) {
  TempDir scratch;
  std::string home = scratch / "home";
  fs::create_directories(home);
  std::string prefix = GetParam().PrefixIsHomeLocal ? home + "/.local" : scratch / "usr";
  Install(prefix);
  std::string own = home + "/.local/share/kalvo";

  ProgramResult init = RunAsUser(prefix + "/bin/kalvo-db", home, {"init"});
  ASSERT_EQ(0, init.Status) << init.Stdout;
  EXPECT_NE(std::string::npos, init.Stdout.find("[ -t 1 ] && KALVO=" + own + " kalvo ONCE NOPAUSE")) << init.Stdout;
  EXPECT_EQ(!GetParam().PrefixIsHomeLocal, fs::is_symlink(own + "/KALVO.JAN"));
  ProgramResult add = RunAsUser(prefix + "/bin/kalvo-db", home,
                                {"add", own + "/KALVO.OWN", "B", "1216", "1990", "Someone of my own born"});
  ASSERT_EQ(0, add.Status) << add.Stdout;
  std::string entry = ReadFileBytes(own + "/KALVO.OWN");

  // Once a day: the first run lists from the personal directory, the second finds the marker.
  const std::vector<std::string> words = {"ONCE", "NOPAUSE", "NOCOLOR", "1216"};
  ProgramResult first = RunAsUser(prefix + "/bin/kalvo", home, words);
  EXPECT_EQ(0, first.Status);
  EXPECT_NE(std::string::npos, first.Stdout.find("In 1990 Someone of my own born")) << first.Stdout;
  ProgramResult second = RunAsUser(prefix + "/bin/kalvo", home, words);
  EXPECT_EQ(0, second.Status);
  EXPECT_EQ("", second.Stdout);
  auto marked = fs::last_write_time(own + "/VUDORER2.EXE");

  // An older database, then the upgrade.
  WriteFileBytes(prefix + "/share/kalvo/KALVO.JAN", "!an older database\r\nzzzzzzzzzz\r\nzzzzzzzzzz\r\n");
  Install(prefix);
  EXPECT_EQ(entry, ReadFileBytes(own + "/KALVO.OWN"));
  ASSERT_TRUE(fs::is_regular_file(own + "/VUDORER2.EXE"));
  EXPECT_EQ(marked, fs::last_write_time(own + "/VUDORER2.EXE"));
  EXPECT_EQ(ReadFileBytes(std::string(DATA_DIR) + "/KALVO.JAN"), ReadFileBytes(own + "/KALVO.JAN"));
  EXPECT_EQ("", RunAsUser(prefix + "/bin/kalvo", home, words).Stdout);
}

INSTANTIATE_TEST_SUITE_P(Installs, PersonalInstall, ::testing::ValuesIn(kPersonalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// `make uninstall`'s script as the Makefile runs it, with a prefix and DESTDIR when one is given,
// and without the build tree: the install's own manifest is all it reads.
ProgramResult Uninstall(const std::string& prefix, const std::string& destdir = "") {
  ProgramRun run;
  run.Program = CMAKE_COMMAND_PATH;
  run.Args = {"-D", "KALVO_PREFIX=" + prefix, "-P", std::string(SOURCE_DIR) + "/cmake/Uninstall.cmake"};
  run.Env = BaseEnvironment();
  if (!destdir.empty()) run.Env["DESTDIR"] = destdir;
  run.StderrToStdout = true;
  run.TimeoutSeconds = 60;
  return RunWhole(run);
}

// Every entry under a directory, by its path relative to it, one line each and sorted.
std::string EntriesUnder(const std::string& root) {
  std::vector<std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    entries.push_back(fs::relative(entry.path(), root).string());
  }
  std::sort(entries.begin(), entries.end());
  std::string lines;
  for (const std::string& entry : entries) lines += entry + "\n";
  return lines;
}

struct UninstallCase {
  const char* Name;
  bool WithDestDir;  // DESTDIR=<tmp>/stage, prefix /usr, beside a program of another package
  int Installs;      // a reinstall lists again what it left in place, as the first install had it
  friend void PrintTo(const UninstallCase& c, std::ostream* os) { *os << c.Name; }
};

constexpr UninstallCase kUninstallCases[] = {
    {"Prefix", false, 1}, {"DestDir", true, 1}, {"Reinstalled", false, 2}};

class Uninstalled : public ::testing::TestWithParam<UninstallCase> {};

TEST_P(Uninstalled, LeavesNothingOfTheInstallAndTheDirectoriesItFound) {
  TempDir scratch;
  std::string stage = scratch / "stage";
  std::string prefix = GetParam().WithDestDir ? "/usr" : scratch / "prefix";
  std::string destdir = GetParam().WithDestDir ? stage : "";
  std::string before;
  if (GetParam().WithDestDir) {
    WriteFileBytes(stage + "/usr/bin/other", "another package's program\n");
    before = EntriesUnder(scratch.Path);
  }
  for (int install = 0; install < GetParam().Installs; ++install) Install(prefix, destdir);
  std::string root = destdir + prefix;
  ASSERT_TRUE(fs::is_regular_file(root + "/share/kalvo/install_manifest.txt"));

  ProgramResult result = Uninstall(prefix, destdir);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find("Removing: " + root + "/bin/VUDORER2.EXE")) << result.Stdout;
  EXPECT_EQ(std::string::npos, result.Stdout.find("Kept")) << result.Stdout;
  EXPECT_EQ(before, EntriesUnder(scratch.Path));
}

INSTANTIATE_TEST_SUITE_P(Ways, Uninstalled, ::testing::ValuesIn(kUninstallCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// What its user changed or made beside the database stays, each file named: the personal file with
// its backup, a month file of the user's own hand and the run-once marker of kalvo-db init.
TEST(Uninstall, KeepsWhatItsUserChangedOrMadeAndNamesEach) {
  TempDir scratch;
  std::string home = scratch / "home";
  fs::create_directories(home);
  std::string prefix = home + "/.local";
  Install(prefix);
  std::string data = prefix + "/share/kalvo";
  ASSERT_EQ(0, RunAsUser(prefix + "/bin/kalvo-db", home, {"init"}).Status);
  ProgramResult add = RunAsUser(prefix + "/bin/kalvo-db", home,
                                {"add", data + "/KALVO.OWN", "B", "1216", "1990", "Someone of my own born"});
  ASSERT_EQ(0, add.Status) << add.Stdout;
  WriteFileBytes(data + "/KALVO.MAR", ReadFileBytes(data + "/KALVO.MAR") + "\x1a");
  const std::vector<std::string> yours = {"KALVO.MAR", "KALVO.OWN", "KALVO.OWN.bak", "VUDORER2.EXE"};
  std::map<std::string, std::string> bytes;
  for (const std::string& name : yours) bytes[name] = ReadFileBytes(data + "/" + name);

  ProgramResult result = Uninstall(prefix);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  std::string left = ".local\n.local/share\n.local/share/kalvo\n";
  for (const std::string& name : yours) {
    EXPECT_NE(std::string::npos, result.Stdout.find("Kept: " + data + "/" + name + " (")) << result.Stdout;
    EXPECT_EQ(bytes[name], ReadFileBytes(data + "/" + name)) << name;
    left += ".local/share/kalvo/" + name + "\n";
  }
  EXPECT_EQ(left, EntriesUnder(home));
}

// Another prefix than the install's, or a second uninstall: no manifest there, nothing removed.
TEST(Uninstall, WithoutAManifestRemovesNothingAndSaysWhereItLooked) {
  TempDir scratch;
  Install(scratch / "prefix");
  std::string before = RecordTree(scratch.Path);
  ProgramResult result = Uninstall(scratch / "elsewhere");
  EXPECT_NE(0, result.Status);
  EXPECT_NE(std::string::npos, result.Stdout.find("install_manifest.txt")) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(scratch / "elsewhere/share/kalvo")) << result.Stdout;
  EXPECT_EQ(before, RecordTree(scratch.Path));
}

}  // namespace
}  // namespace kalvo::testing
