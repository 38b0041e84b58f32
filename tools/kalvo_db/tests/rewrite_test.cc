// kalvo-db's rewrites as whole processes: a file that ends in Ctrl-Z, links by who made them, one
// writer at a time, what the file was kept, scratch files, interrupted runs and too little memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <thread>

#include "entries/event_lines.h"
#include "support/file_owner.h"
#include "support/installation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

namespace fs = std::filesystem;
using kalvo::testing::AttributeOf;
using kalvo::testing::CrLfLines;
using kalvo::testing::HeldDirectoryLock;
using kalvo::testing::MissingSecondUser;
using kalvo::testing::OwnerOf;
using kalvo::testing::PathExists;
using kalvo::testing::ProgramCopy;
using kalvo::testing::ProgramResult;
using kalvo::testing::ProgramRun;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::RunWhole;
using kalvo::testing::SetAttribute;
using kalvo::testing::SetOwner;
using kalvo::testing::TempDir;
using kalvo::testing::UnprivilegedUser;
using kalvo::testing::WriteFileBytes;
using testing::kClosing;

// Runs the built kalvo-db as a process of its own on files in temporary directories and judges it
// by exit status, printed text and what is left on disk. A test writes its files, takes a
// ProgramRun from DbRun, adjusts it (user, timeout, environment, or a wrapper program that sets a
// limit), runs it with RunWhole and reads the files back. The statuses expected are 0 for work
// done, 1 for a check with findings and 2 for a run that refused or gave up. Tests that need files
// of a second user skip themselves, or drop that part, when UnprivilegedUser gives none.
constexpr unsigned kOtherUser = 65534;

// Both output streams arrive in Stdout, so a test can look for a message without knowing which
// stream carries it. Tests that go through timeout or prlimit pass no words here, then replace
// Program and Args and keep the rest of the setup.
ProgramRun DbRun(const std::vector<std::string>& args) {
  ProgramRun run = testing::ToolProcess(args);
  run.StderrToStdout = true;
  return run;
}

ProgramResult RunDb(const std::vector<std::string>& args) { return RunWhole(DbRun(args)); }

// The names in a directory, sorted.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  // Directory order is unspecified, hence the sort below. Backups and scratch files are listed
  // too, so equal lists before and after a run prove that it left none.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The event lines of a file, sorted: the same multiset means no entry was lost or doubled.
std::vector<std::string> EventLines(const std::string& bytes) {
  // Only the event lines are kept, so two files with the same entries in another order compare
  // equal.
  EventFileParts parts = PartsOf(SplitRawLines(bytes));
  std::vector<std::string> lines(parts.Events.begin(), parts.Events.end());
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Counts matches that do not overlap, since the search goes on behind each one. The part must not
// be empty: the position would then never advance and the loop would not end.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// A dir that another user may write to, as a shared data directory is.
void ShareWithEveryone(const std::string& dir) { fs::permissions(dir, fs::perms::all); }

// ---- Files that end in Ctrl-Z: every loop over positions in a file must stop there.

enum class Command { Check, Fix, Add, ImportInto, ImportFrom };

struct CtrlZCase {
  const char* Name;
  Command Run;
  // For ImportFrom this says something else: whether the imported source has a line end before its
  // Ctrl-Z. KALVO.DEC then takes the matching form as well.
  bool ClosingLines;
  friend void PrintTo(const CtrlZCase& c, std::ostream* os) { *os << c.Name; }
};

// The mark follows the last CR LF directly in both forms, so it stands alone where another line
// would begin. The bare form has one more event in place of the closing lines.
std::string EndsInCtrlZ(bool closing_lines) {
  return closing_lines ? CrLfLines({"!Hdr", "S1224     x"}) + kClosing + "\x1A"
                       : CrLfLines({"!Hdr", "S1224     x", "R1224     y"}) + "\x1A";
}

// The names become parts of test names, so they have to be unique and made of letters, digits or
// underscores.
const CtrlZCase kCtrlZCases[] = {
    {"CheckWithClosingLines", Command::Check, true},   {"CheckBare", Command::Check, false},
    {"FixWithClosingLines", Command::Fix, true},       {"FixBare", Command::Fix, false},
    {"AddWithClosingLines", Command::Add, true},       {"AddBare", Command::Add, false},
    {"ImportIntoWithClosingLines", Command::ImportInto, true}, {"ImportIntoBare", Command::ImportInto, false},
    {"ImportFromWithLineEnd", Command::ImportFrom, true},  {"ImportFromBare", Command::ImportFrom, false},
};

class CtrlZAtTheEnd : public ::testing::TestWithParam<CtrlZCase> {};

TEST_P(CtrlZAtTheEnd, EndsAndKeepsTheMark) {
  TempDir dir;
  std::string file = dir / "KALVO.DEC";
  WriteFileBytes(file, EndsInCtrlZ(GetParam().ClosingLines));
  std::string source = dir / "calendar.x";
  // Only ImportFrom puts the mark into the source, either on a line of its own or right behind
  // "Eve". The other commands that do not import never read this file.
  WriteFileBytes(source, GetParam().Run == Command::ImportFrom
                             ? (GetParam().ClosingLines ? "12/24\tEve\n\x1A" : "12/24\tEve\x1A")
                             : "12/24\tEve\n");
  std::vector<std::string> args;
  switch (GetParam().Run) {
    case Command::Check: args = {"check", file}; break;
    case Command::Fix: args = {"fix", file}; break;
    case Command::Add: args = {"add", file, "R", "1224", "Wrap", "the", "presents"}; break;
    // Both import cases run the same command; what differs is whether the source carries the mark
    // as well.
    case Command::ImportInto: args = {"import", source, "--into", dir.Path}; break;
    case Command::ImportFrom: args = {"import", source, "--into", dir.Path}; break;
  }
  ProgramRun run = DbRun(args);
  // A loop that does not stop at the mark would run for ever; the time limit turns that into a
  // failure of this case instead of a hanging test run.
  run.TimeoutSeconds = 10;
  ProgramResult result = RunWhole(run);
  ASSERT_FALSE(result.TimedOut) << result.Stdout;
  // Status 1 is accepted because a check may have findings in these files; 2 would mean that the
  // command gave up because of the mark.
  EXPECT_LE(result.Status, 1) << result.Stdout;
  std::string after = ReadFileBytes(file);
  // Holds for rewritten files too: new lines and closing lines have to go in before the mark,
  // never behind it.
  EXPECT_EQ('\x1A', after.back());
  if (GetParam().Run == Command::Add) {
    EXPECT_EQ(0, result.Status) << result.Stdout;
    EXPECT_EQ(1, Count(after, "R1224     Wrap the presents\r\n"));
    std::size_t at = after.find("R1224     Wrap the presents\r\n");
    // The line number is worked out from the file as it now is: the line ends before the added
    // line, plus one. With two lines before it the report has to say ":3: added".
    int number = Count(after.substr(0, at), "\r\n") + 1;
    EXPECT_NE(std::string::npos, result.Stdout.find(file + ":" + std::to_string(number) + ": added")) << result.Stdout;
  }
  if (GetParam().Run == Command::ImportInto) {
    EXPECT_EQ(1, Count(after, "S1224     Eve\r\n")) << result.Stdout;
  }
}

// The generator puts the case name into the test name, as in
// Commands/CtrlZAtTheEnd.EndsAndKeepsTheMark/FixBare.
INSTANTIATE_TEST_SUITE_P(Commands, CtrlZAtTheEnd, ::testing::ValuesIn(kCtrlZCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Links, by who made them.

struct LinkCase {
  const char* Name;
  std::vector<std::string> Args;  // FILE stands for the link, DIR for its directory
  // Import is given only the directory and picks the file by date, so its link must bear the name
  // that an entry for 12/24 goes to, KALVO.DEC. The other commands name the link themselves.
  const char* LinkName;
  friend void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.Name; }
};

const LinkCase kLinkCases[] = {
    {"Fix", {"fix", "FILE"}, "KALVO.OWN"},
    {"Add", {"add", "FILE", "R", "1224", "Planted"}, "KALVO.OWN"},
    {"ImportInto", {"import", "SOURCE", "--into", "DIR"}, "KALVO.DEC"},
};

std::vector<std::string> Expanded(const std::vector<std::string>& args, const std::string& file,
                                  const std::string& dir, const std::string& source) {
  std::vector<std::string> out;
  for (const std::string& arg : args) out.push_back(arg == "FILE" ? file : arg == "DIR" ? dir : arg == "SOURCE" ? source : arg);
  return out;
}

class AnotherUsersLink : public ::testing::TestWithParam<LinkCase> {};

// Another user points the name at a file of the victim's; the victim's run refuses it unread.
TEST_P(AnotherUsersLink, IsRefusedAndNothingChanges) {
  if (!UnprivilegedUser()) GTEST_SKIP() << "planting a link of another user takes root";
  if (std::string missing = MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir home, shared;
  std::string victim = home / "bashrc";
  std::string bytes = "export PATH=/usr/bin\nalias ll='ls -l'\n";
  WriteFileBytes(victim, bytes);
  std::string source = home / "calendar.x";
  WriteFileBytes(source, "12/24\tEve\n");
  std::string link = shared / GetParam().LinkName;
  fs::create_symlink(victim, link);
  ASSERT_TRUE(SetOwner(link, kOtherUser, kOtherUser, true));
  std::vector<std::string> home_before = NamesIn(home.Path), shared_before = NamesIn(shared.Path);

  ProgramResult result = RunDb(Expanded(GetParam().Args, link, shared.Path, source));
  EXPECT_EQ(2, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(link + " is a symbolic link to " + victim)) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find("another user (uid 65534)")) << result.Stdout;
  EXPECT_EQ(bytes, ReadFileBytes(victim));
  EXPECT_EQ(home_before, NamesIn(home.Path));
  EXPECT_EQ(shared_before, NamesIn(shared.Path));
}

INSTANTIATE_TEST_SUITE_P(Commands, AnotherUsersLink, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The victim and the planter of the red-team cases below: an unprivileged user and a second one.
constexpr unsigned kVictim = 65534, kPlanter = 4101;

// Why a case that runs kalvo-db as the victim, among files of the planter's, cannot run here.
std::string MissingTwoUsers() {
  if (!UnprivilegedUser()) return "planting files of a second user takes root";
  return MissingSecondUser();
}

// A directory every user may enter, as the victim's home and a shared /tmp are.
void OpenToEveryone(const std::string& dir, unsigned mode = 0755) { fs::permissions(dir, fs::perms(mode)); }

// A link to a directory on the way, planted by another user in a sticky directory that every user
// may write (/tmp), leads to the victim's own directory: refused as a link at the end is.
struct StepCase {
  const char* Name;
  std::vector<std::string> Args;  // THEIRS stands for the planted link, SOURCE for a calendar file
  friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.Name; }
};

const StepCase kStepCases[] = {
    {"Add", {"add", "THEIRS/KALVO.OWN", "R", "1224", "Planted"}},
    {"Fix", {"fix", "THEIRS/KALVO.OWN"}},
    {"ImportInto", {"import", "SOURCE", "--into", "THEIRS"}},
};

class AnotherUsersDirectoryLink : public ::testing::TestWithParam<StepCase> {};

TEST_P(AnotherUsersDirectoryLink, OnTheWayIsRefusedLikeALinkAtTheEnd) {
  if (std::string missing = MissingTwoUsers(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir root;
  OpenToEveryone(root.Path);
  std::string home = root / "home", shared = root / "tmp";
  fs::create_directories(home);
  fs::create_directories(shared);
  OpenToEveryone(shared, 01777);
  std::string own = home + "/KALVO.OWN", source = home + "/calendar.x";
  std::string bytes = CrLfLines({"S0102     B", "S0101     A"});
  WriteFileBytes(own, bytes);
  WriteFileBytes(source, "01/03\tThird\n");
  for (const std::string& path : {home, own, source}) ASSERT_TRUE(SetOwner(path, kVictim, kVictim));
  std::string theirs = shared + "/theirs";
  fs::create_symlink(home, theirs);
  ASSERT_TRUE(SetOwner(theirs, kPlanter, kPlanter, true));
  std::vector<std::string> names_before = NamesIn(home);

  ProgramCopy db(KALVO_DB_PATH);
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().Args) {
    std::string word = arg == "SOURCE" ? source : arg;
    if (word.rfind("THEIRS", 0) == 0) word = theirs + word.substr(6);
    args.push_back(word);
  }
  ProgramRun run = DbRun(args);
  run.Program = db.Path;
  run.RunAsUid = kVictim;
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(2, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(theirs + " is a symbolic link to " + home +
                                                  " that another user (uid 4101) made")) << result.Stdout;
  EXPECT_EQ(bytes, ReadFileBytes(own));
  EXPECT_EQ(names_before, NamesIn(home));
}

INSTANTIATE_TEST_SUITE_P(Commands, AnotherUsersDirectoryLink, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Who made the link: the user itself, or root.
class OwnLink : public ::testing::TestWithParam<bool> {};

// A user's own link is followed as an editor follows it, and so is root's; the backup lies beside
// the file it keeps, and the report names that file.
TEST_P(OwnLink, IsFollowedWithTheBackupBesideItsTarget) {
  const bool root_made = GetParam();
  std::optional<unsigned> user = UnprivilegedUser();
  if (root_made && !user) GTEST_SKIP() << "a link of root's beside the user's own file takes root";
  if (std::string missing = MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir top;
  ShareWithEveryone(top.Path);
  std::string real_dir = top / "real", link_dir = top / "shared";
  fs::create_directories(real_dir);
  fs::create_directories(link_dir);
  std::string target = real_dir + "/mine.own", link = link_dir + "/KALVO.OWN";
  WriteFileBytes(target, CrLfLines({"S0102     B", "S0101     A"}));
  fs::create_symlink(target, link);
  if (user) {
    for (const std::string& path : {real_dir, link_dir, target}) ASSERT_TRUE(SetOwner(path, *user, *user));
    if (!root_made) {
      ASSERT_TRUE(SetOwner(link, *user, *user, true));
    }
  }
  ProgramCopy db(KALVO_DB_PATH);
  ProgramRun run = DbRun({"fix", link});
  run.Program = db.Path;
  run.RunAsUid = user;
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(CrLfLines({"S0101     A", "S0102     B"}) + kClosing, ReadFileBytes(target));
  EXPECT_TRUE(PathExists(target + ".bak"));
  EXPECT_FALSE(PathExists(link + ".bak"));
  EXPECT_NE(std::string::npos, result.Stdout.find(target + ": changed:")) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find("the old file is " + target + ".bak")) << result.Stdout;
}

INSTANTIATE_TEST_SUITE_P(Makers, OwnLink, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Root" : "TheUser"); });

// ---- One writer at a time.

TEST(OneWriter, TwentyAddsAtOnceKeepTwentyLines) {
  TempDir dir;
  std::string file = dir / "KALVO.OWN";
  WriteFileBytes(file, CrLfLines({"!Own"}) + kClosing);
  // Sized before any thread starts, so each thread writes an element of its own and the vector
  // never moves; no lock is needed.
  std::vector<ProgramResult> results(20);
  std::vector<std::thread> runs;
  for (int i = 0; i < 20; ++i) {
    // The loop counter is captured by value because it changes while the threads run; the rest is
    // shared by reference and outlives them through the joins below.
    runs.emplace_back([&, i] { results[i] = RunDb({"add", file, "R", "1224", "Line", std::to_string(i)}); });
  }
  for (std::thread& run : runs) run.join();
  for (const ProgramResult& result : results) EXPECT_EQ(0, result.Status) << result.Stdout;
  std::string after = ReadFileBytes(file);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(1, Count(after, "R1224     Line " + std::to_string(i) + "\r\n")) << i;
}

TEST(OneWriter, AnAddAndAFixAtOnceKeepTheLine) {
  TempDir dir;
  std::string file = dir / "KALVO.DEC";
  std::string lines;
  // The four digits after the day run down from 3000 to 2001 and start again, as in "S12163000
  // Entry 0" and "S12162001 Entry 999". The file is thus far from sorted, and long enough for the
  // two runs to overlap.
  for (int i = 0; i < 20000; ++i) lines += "S1216" + std::to_string(3000 - i % 1000) + " Entry " + std::to_string(i) + "\n";
  for (int round = 0; round < 4; ++round) {
    WriteFileBytes(file, lines);
    ProgramResult added, fixed;
    std::thread add([&] { added = RunDb({"add", file, "R", "1224", "Round", std::to_string(round)}); });
    // The add gets a head start of 0, 5, 10 and 15 ms in the four rounds, so the fix arrives at a
    // different point of its work each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
    std::thread fix([&] { fixed = RunDb({"fix", file}); });
    add.join();
    fix.join();
    EXPECT_EQ(0, added.Status) << added.Stdout;
    EXPECT_EQ(0, fixed.Status) << fixed.Stdout;
    // A fix that read the file before the add and wrote it after would drop the line, giving 0.
    // Either order of the two runs is fine as long as the line is there once.
    EXPECT_EQ(1, Count(ReadFileBytes(file), "R1224     Round " + std::to_string(round) + "\r\n")) << round;
  }
}

TEST(OneWriter, WaitsForAnotherAndSaysSo) {
  TempDir dir;
  std::string file = dir / "KALVO.OWN";
  WriteFileBytes(file, CrLfLines({"!Own"}) + kClosing);
  std::optional<HeldDirectoryLock> lock(dir.Path);
  int holder_pid = lock->Pid;
  unsigned holder_uid = lock->Uid;
  ProgramRun run = DbRun({"add", file, "R", "1224", "Waited"});
  run.SignalWhenOutputHas = "kalvo-db: waiting for another kalvo-db";  // then the other one is done
  run.ActWhenOutputHas = [&] { lock.reset(); };
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(0, result.Status) << result.Stdout;
  // The holder is the test itself.
  EXPECT_NE(std::string::npos, result.Stdout.find("kalvo-db: waiting for another kalvo-db, pid " +
                                                  std::to_string(holder_pid) + " of " + WhoIs(holder_uid) +
                                                  ", that is rewriting a file in " + dir.Path)) << result.Stdout;
  EXPECT_EQ(1, Count(ReadFileBytes(file), "R1224     Waited\r\n"));
}

TEST(OneWriter, GivesUpAfterAWhileWithTheFileUntouched) {
  TempDir dir;
  std::string file = dir / "KALVO.OWN";
  std::string bytes = CrLfLines({"S0102     B", "S0101     A"});
  WriteFileBytes(file, bytes);
  HeldDirectoryLock lock(dir.Path);
  ProgramRun run = DbRun({"fix", file});
  run.Env["KALVO_DB_LOCK_WAIT"] = "1";
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(2, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find("gave up after 1 seconds waiting for another kalvo-db, pid " +
                                                  std::to_string(lock.Pid) + " of " + WhoIs(lock.Uid) + ", in " +
                                                  dir.Path + "; " + file + " is as it was")) << result.Stdout;
  EXPECT_EQ(bytes, ReadFileBytes(file));
  EXPECT_EQ((std::vector<std::string>{".kalvo-db.lock", "KALVO.OWN"}), NamesIn(dir.Path));  // the test's, still held
}

// ---- The lock only writers can take.

// A shell as the planter that opens path on descriptor 9 (for reading, or for appending, which
// makes it), locks it, says "held" and sleeps: one process, so that its end lets the lock go.
ProgramRun PlanterHolds(const std::string& path, bool append) {
  ProgramRun run;
  run.Program = "/bin/sh";
  run.Args = {"-c", std::string("exec 9") + (append ? ">>" : "<") + "\"$0\" && flock -n 9 && echo held && exec sleep 20",
              path};
  run.Env = kalvo::testing::BaseEnvironment();
  run.Env["PATH"] = "/usr/bin:/bin";
  run.RunAsUid = kPlanter;
  run.StderrToStdout = true;
  return run;
}

// The victim's directory, which the planter may only read: neither the old lock on the directory
// itself nor the lock file can be taken by the planter, and neither holds off the victim's add.
TEST(TheLock, IsNotForThoseWhoMayOnlyRead) {
  if (std::string missing = MissingTwoUsers(); !missing.empty()) GTEST_SKIP() << missing;
  if (!PathExists("/usr/bin/flock")) GTEST_SKIP() << "needs flock (Debian: util-linux)";
  TempDir root;
  OpenToEveryone(root.Path);
  std::string dir = root / "kalvo", own = dir + "/KALVO.OWN";
  WriteFileBytes(own, CrLfLines({"!Own"}) + kClosing);
  for (const std::string& path : {dir, own}) ASSERT_TRUE(SetOwner(path, kVictim, kVictim));
  ProgramCopy db(KALVO_DB_PATH);
  auto add = [&](const std::string& text) {
    ProgramRun run = DbRun({"add", own, "R", "1224", text});
    run.Program = db.Path;
    run.RunAsUid = kVictim;
    run.Env["KALVO_DB_LOCK_WAIT"] = "1";
    return RunWhole(run);
  };

  ProgramResult added;
  ProgramRun on_directory = PlanterHolds(dir, false);
  on_directory.SignalWhenOutputHas = "held";
  on_directory.Signal = SIGKILL;
  on_directory.ActWhenOutputHas = [&] { added = add("While the directory is locked"); };
  ProgramResult planter = RunWhole(on_directory);
  ASSERT_NE(std::string::npos, planter.Stdout.find("held")) << planter.Stdout;
  EXPECT_EQ(0, added.Status) << added.Stdout;
  EXPECT_EQ(std::string::npos, added.Stdout.find("waiting")) << added.Stdout;

  // Made by a run killed while it held it, the lock file stays the writers' only.
  WriteFileBytes(dir + "/.kalvo-db.lock", "");
  ASSERT_TRUE(SetOwner(dir + "/.kalvo-db.lock", kVictim, kVictim));
  fs::permissions(dir + "/.kalvo-db.lock", fs::perms(0600));
  for (bool append : {false, true}) {
    ProgramResult refused = RunWhole(PlanterHolds(dir + "/.kalvo-db.lock", append));
    EXPECT_NE(0, refused.Status) << refused.Stdout;
    EXPECT_EQ(std::string::npos, refused.Stdout.find("held")) << refused.Stdout;
  }
  fs::remove(dir + "/.kalvo-db.lock");
  ProgramResult making = RunWhole(PlanterHolds(dir + "/.kalvo-db.lock", true));
  EXPECT_EQ(std::string::npos, making.Stdout.find("held")) << making.Stdout;
  EXPECT_EQ(0, add("Once more").Status);
  EXPECT_EQ((std::vector<std::string>{"KALVO.OWN", "KALVO.OWN.bak"}), NamesIn(dir));
}

// In a directory that a group shares, a lock file that someone made for everyone to open would let
// any user hold off the group's writers: refused, with its owner and mode, when it is not the
// runner's to mend.
TEST(TheLock, ALockFileThatOthersMayOpenIsRefusedWithItsOwner) {
  if (std::string missing = MissingTwoUsers(); !missing.empty()) GTEST_SKIP() << missing;
  TempDir root;
  OpenToEveryone(root.Path);
  std::string dir = root / "shared", own = dir + "/KALVO.OWN", lock = dir + "/.kalvo-db.lock";
  std::string bytes = CrLfLines({"!Own"}) + kClosing;
  WriteFileBytes(own, bytes);
  ASSERT_TRUE(SetOwner(dir, 0, kVictim));
  OpenToEveryone(dir, 02775);
  ASSERT_TRUE(SetOwner(own, kVictim, kVictim));
  WriteFileBytes(lock, "");
  ASSERT_TRUE(SetOwner(lock, kPlanter, kVictim));
  fs::permissions(lock, fs::perms(0664));
  ProgramCopy db(KALVO_DB_PATH);
  ProgramRun run = DbRun({"add", own, "R", "1224", "Shared"});
  run.Program = db.Path;
  run.RunAsUid = kVictim;
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(2, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(lock + ", the lock file of " + dir +
                                                  " (owned by uid 4101, mode 0664), may be opened by users who may "
                                                  "not write in " + dir)) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(own + " is as it was")) << result.Stdout;
  EXPECT_EQ(bytes, ReadFileBytes(own));
}

// ---- The rewrite keeps what the file was, or refuses.

// Also a file of another user in root's own group (0): only its owner differs from the rewriter's.
TEST(Keeps, OwnerGroupModeAndExtendedAttributes) {
  if (!UnprivilegedUser()) GTEST_SKIP() << "a file of another owner takes root";
  if (std::string missing = MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  for (unsigned group : {kOtherUser, 0u}) {
    TempDir dir;
    std::string file = dir / "KALVO.OWN";
    WriteFileBytes(file, CrLfLines({"S0102     B", "S0101     A"}));
    ASSERT_TRUE(SetOwner(file, kOtherUser, group));
    fs::permissions(file, fs::perms(0640));
    bool attributes = SetAttribute(file, "user.kalvo", "kept");
    ProgramResult result = RunDb({"fix", file});
    ASSERT_EQ(0, result.Status) << result.Stdout;
    for (const std::string& path : {file, file + ".bak"}) {
      EXPECT_EQ(kOtherUser, OwnerOf(path).Uid) << path;
      EXPECT_EQ(group, OwnerOf(path).Gid) << path;
      EXPECT_EQ(0640u, OwnerOf(path).Mode) << path;
    }
    if (attributes) {
      EXPECT_EQ("kept", AttributeOf(file, "user.kalvo").value_or("none"));
    }
  }
}

// The backup gets the file's ACL: without it the mode's group bits, which stand for the ACL's mask,
// would give the file's group the write access that only the named user had (0640 and u:4101:rw
// read as 0660).
TEST(Keeps, TheAclOnTheNewFileAndTheBackup) {
  TempDir dir;
  std::string file = dir / "KALVO.OWN";
  WriteFileBytes(file, CrLfLines({"S0102     B", "S0101     A"}));
  fs::permissions(file, fs::perms(0640));
  if (!kalvo::testing::SetAclWithNamedUser(file, 6, 4, 0, kPlanter, 6)) {
    GTEST_SKIP() << "the file system here keeps no ACLs";
  }
  std::optional<std::string> acl = AttributeOf(file, "system.posix_acl_access");
  ASSERT_TRUE(acl.has_value());
  ASSERT_EQ(0660u, OwnerOf(file).Mode);  // the mask in the group bits
  ProgramResult result = RunDb({"fix", file});
  ASSERT_EQ(0, result.Status) << result.Stdout;
  for (const std::string& path : {file, file + ".bak"}) {
    EXPECT_EQ(acl, AttributeOf(path, "system.posix_acl_access")) << path;
    EXPECT_EQ(0660u, OwnerOf(path).Mode) << path;
  }
}

// Name does double duty: it labels the test and chooses, by comparison in the test body, how the
// file is prepared. A case renamed here alone would leave an ordinary file that fix rewrites with
// status 0.
struct RefusalCase {
  const char* Name;
  const char* Says;
  friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }
};

const RefusalCase kRefusals[] = {
    {"ReadOnlyForRootToo", "is read-only (mode 0444, no write bit)"},
    {"HardLinks", "has 2 hard links: a new file would leave the other names with the old entries"},
    {"AnotherOwner", "belongs to another user (uid 0)"},
    {"GroupNotTheUsers", "its group (gid 0), which you are not in"},
};

class Refused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refused, WithItsReasonAndStatusTwo) {
  std::string name = GetParam().Name;
  std::optional<unsigned> user = UnprivilegedUser();
  const bool as_user = name == "AnotherOwner" || name == "GroupNotTheUsers";
  if (as_user && !user) GTEST_SKIP() << "a file of another owner or group takes root";
  if (std::string missing = MissingSecondUser(); as_user && !missing.empty()) GTEST_SKIP() << missing;
  TempDir dir;
  ShareWithEveryone(dir.Path);
  std::string file = dir / "KALVO.OWN";
  std::string bytes = CrLfLines({"S0102     B", "S0101     A"});
  WriteFileBytes(file, bytes);
  ProgramRun run = DbRun({"fix", file});
  if (name == "ReadOnlyForRootToo") fs::permissions(file, fs::perms(0444));
  if (name == "HardLinks") fs::create_hard_link(file, dir / "other.name");
  if (name == "AnotherOwner") fs::permissions(file, fs::perms(0666));  // anyone may write it, but it stays root's
  if (name == "GroupNotTheUsers") {
    ASSERT_TRUE(SetOwner(file, *user, 0));  // the user's own file, in a group the user is not in
  }
  std::optional<ProgramCopy> db;
  if (as_user) {
    run.Program = db.emplace(KALVO_DB_PATH).Path;
    run.RunAsUid = user;
  }
  std::vector<std::string> before = NamesIn(dir.Path);
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(2, result.Status) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(GetParam().Says)) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find(file)) << result.Stdout;
  EXPECT_NE(std::string::npos, result.Stdout.find("; the file is as it was")) << result.Stdout;
  EXPECT_EQ(bytes, ReadFileBytes(file));
  EXPECT_EQ(before, NamesIn(dir.Path));
}

INSTANTIATE_TEST_SUITE_P(Files, Refused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Scratch files that an interrupted rewrite left.

TEST(Scratch, CheckReportsThemAndTheNextRewriteRemovesThem) {
  TempDir dir;
  std::string file = dir / "KALVO.OWN";
  WriteFileBytes(file, CrLfLines({"S0102     B", "S0101     A"}) + kClosing);
  // The two forms a leftover can take: the file's name, or its backup's name, followed by
  // ".kalvo-db-" and six characters. The third file below has the same form but belongs to
  // KALVO.DEC, so neither command may report or remove it here.
  std::string stale_new = file + ".kalvo-db-Ab12Cd", stale_backup = file + ".bak.kalvo-db-Xy34Zw";
  WriteFileBytes(stale_new, "half");
  WriteFileBytes(stale_backup, "half");
  WriteFileBytes(dir / "KALVO.DEC.kalvo-db-Qr56St", "another file's");
  ProgramResult checked = RunDb({"check", file});
  // The check only reports: both files must still be there for the fix below to name them as
  // removed.
  EXPECT_EQ(1, checked.Status) << checked.Stdout;
  EXPECT_NE(std::string::npos, checked.Stdout.find(stale_new + ": warning: a scratch file that an interrupted kalvo-db "
                                                   "rewrite of " + file + " left")) << checked.Stdout;
  EXPECT_NE(std::string::npos, checked.Stdout.find(stale_backup + ": warning:")) << checked.Stdout;
  EXPECT_EQ(std::string::npos, checked.Stdout.find("KALVO.DEC")) << checked.Stdout;

  ProgramResult fixed = RunDb({"fix", file});
  EXPECT_EQ(0, fixed.Status) << fixed.Stdout;
  EXPECT_NE(std::string::npos, fixed.Stdout.find(file + ": removed " + stale_new)) << fixed.Stdout;
  EXPECT_NE(std::string::npos, fixed.Stdout.find(file + ": removed " + stale_backup)) << fixed.Stdout;
  // The full list also shows that the fix cleared away its own scratch files and left just the new
  // file and its backup.
  EXPECT_EQ((std::vector<std::string>{"KALVO.DEC.kalvo-db-Qr56St", "KALVO.OWN", "KALVO.OWN.bak"}), NamesIn(dir.Path));
}

// ---- Killed at any moment: the old entries, or the old ones and exactly the new ones.

std::string LargeMonthFile() {
  // Builds about 5 MB of events, so that a rewrite takes long enough to be killed in the middle.
  // Days run from 01 to 31 with a zero put before those under 10, and the next four digits from
  // 1000 to 1899: i = 8 gives "S12091008" and i = 40 gives "S12101040".
  std::string bytes = "!December\r\n";
  for (int i = 0; i < 120000; ++i) {
    bytes += "S12" + std::string(i % 31 < 9 ? "0" : "") + std::to_string(i % 31 + 1) + std::to_string(1000 + i % 900) +
             " An event in history, number " + std::to_string(i) + "\r\n";
  }
  return bytes + kClosing;
}

struct KillCase {
  const char* Name;
  bool Import;
  friend void PrintTo(const KillCase& c, std::ostream* os) { *os << c.Name; }
};

class KilledRewrite : public ::testing::TestWithParam<KillCase> {};

TEST_P(KilledRewrite, LosesAndDoublesNothing) {
  TempDir dir;
  std::string file = dir / "KALVO.DEC", source = dir / "calendar.x";
  std::string original = LargeMonthFile();
  WriteFileBytes(source, "12/24\tChristmas Eve\n12/25\tChristmas Day\n");
  // The only two results allowed are worked out beforehand, both as sorted event lines, so the
  // place where a new entry lands does not matter.
  std::vector<std::string> old_lines = EventLines(original), new_lines = old_lines;
  if (GetParam().Import) {
    new_lines.push_back("S1224     Christmas Eve");
    new_lines.push_back("S1225     Christmas Day");
  } else {
    new_lines.push_back("R1224     Wrap the presents");
  }
  std::sort(new_lines.begin(), new_lines.end());
  int olds = 0, news = 0;
  for (int round = 0; round < 16; ++round) {
    WriteFileBytes(file, original);
    ProgramRun run = DbRun({});
    run.Program = "/usr/bin/timeout";
    // The kill comes after 0.01 s in the first round and 0.03 s later in each following one, up to
    // 0.46 s, to hit different stages of the rewrite.
    run.Args = {"-s", "KILL", std::to_string(0.01 + 0.03 * round)};
    run.Args.push_back(KALVO_DB_PATH);
    std::vector<std::string> command = GetParam().Import
                                           ? std::vector<std::string>{"import", source, "--into", dir.Path}
                                           : std::vector<std::string>{"add", file, "R", "1224", "Wrap", "the", "presents"};
    run.Args.insert(run.Args.end(), command.begin(), command.end());
    // The result is ignored: a run that was killed and one that finished in time are both fine,
    // and only the file is judged.
    RunWhole(run);
    std::vector<std::string> lines = EventLines(ReadFileBytes(file));
    // An import adds two entries at once, so a file with just one of them matches neither list and
    // fails.
    bool old_file = lines == old_lines, new_file = lines == new_lines;
    EXPECT_TRUE(old_file || new_file) << "round " << round << ": " << lines.size() << " event lines";
    olds += old_file ? 1 : 0;
    news += new_file ? 1 : 0;
    // The next rewrite removes what this one left; a file killed half way is never seen.
    for (const std::string& name : NamesIn(dir.Path)) {
      // Cleared by hand so that each round starts without the leftovers of the one before.
      if (name.find(".kalvo-db-") != std::string::npos) {
        EXPECT_TRUE(fs::remove(dir / name));
      }
    }
  }
  // Recorded, not asserted: how many rounds end on either side depends on the speed of the
  // machine.
  RecordProperty("old_files", olds);
  RecordProperty("new_files", news);
}

INSTANTIATE_TEST_SUITE_P(Commands, KilledRewrite, ::testing::Values(KillCase{"Add", false}, KillCase{"Import", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- Too little memory: a message and status 2, never an abort, and the file as it was.

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// GCC announces the address sanitizer by the macro tested first, Clang through __has_feature. The
// test is nested because a compiler without __has_feature could not parse the call in a shared
// condition.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Every file is closed once done with: one run takes more files than it may hold open at once.
TEST(OneRun, ClosesEveryFileItIsDoneWith) {
  if (!PathExists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit (Debian: util-linux)";
  TempDir dir;
  std::vector<std::string> files;
  for (int i = 0; i < 40; ++i) {
    files.push_back(dir / ("own" + std::to_string(i)));
    WriteFileBytes(files.back(), "S0102     B\nS0101     A" + std::to_string(i) + "\n");
  }
  for (std::vector<std::string> command : {std::vector<std::string>{"export", "--ics"}, {"fix"}}) {
    ProgramRun run = DbRun({});
    run.Program = "/usr/bin/prlimit";
    run.Args = {"--nofile=24", KALVO_DB_PATH};
    run.Args.insert(run.Args.end(), command.begin(), command.end());
    run.Args.insert(run.Args.end(), files.begin(), files.end());
    ProgramResult result = RunWhole(run);
    EXPECT_EQ(0, result.Status) << command[0] << ": " << result.Stdout;
  }
  EXPECT_EQ(CrLfLines({"S0101     A39", "S0102     B"}) + kClosing, ReadFileBytes(files.back()));
}

// A report many times the limit is written on the way, not held: 400,000 findings, 67 MB of them.
TEST(Memory, ALongCheckReportFitsInTheLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  if (!PathExists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit (Debian: util-linux)";
  TempDir dir;
  std::string file = dir / "KALVO.OWN";
  std::string bytes;
  for (int i = 0; i < 400'000; ++i) bytes += "R1?05     Call her\r\n";
  WriteFileBytes(file, bytes);
  ProgramRun run = DbRun({});
  run.Program = "/usr/bin/prlimit";
  run.Args = {"--as=" + std::to_string(60'000'000), KALVO_DB_PATH, "check", file};
  run.StdoutPath = "/dev/null";
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(1, result.Status);
  EXPECT_EQ(0, result.TermSignal);
}

TEST(Memory, RunningOutIsAMessageAndStatusTwo) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  if (!PathExists("/usr/bin/prlimit")) GTEST_SKIP() << "needs prlimit (Debian: util-linux)";
  TempDir dir;
  std::string file = dir / "KALVO.DEC";
  std::string original = LargeMonthFile();
  while (original.size() < 40'000'000) original += original.substr(11, original.size() - 11 - kClosing.size());
  WriteFileBytes(file, original);
  ProgramRun run = DbRun({});
  run.Program = "/usr/bin/prlimit";
  run.Args = {"--as=" + std::to_string(60'000'000), KALVO_DB_PATH, "add", file, "R", "1224", "Wrap"};
  ProgramResult result = RunWhole(run);
  EXPECT_EQ(2, result.Status) << result.Stdout;
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_NE(std::string::npos, result.Stdout.find("kalvo-db: out of memory; the file being worked on is as it was"))
      << result.Stdout;
  EXPECT_EQ(original, ReadFileBytes(file));
}

}  // namespace
}  // namespace kalvo::db
