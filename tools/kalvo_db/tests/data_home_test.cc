// kalvo-db as a new user meets it after an install and `kalvo-db init`, as whole processes with
// HOME in a scratch directory and the installed database beside the tool: where the dates live
// when no file is named, what is said and where, and the export of one's own dates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/file_owner.h"
#include "support/installation.h"
#include "support/run_program.h"
#include "support/temp_dir.h"
#include "installed_tool.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

namespace fs = std::filesystem;
using kalvo::testing::CrLfLines;
using kalvo::testing::HeldDirectoryLock;
using kalvo::testing::PathExists;
using kalvo::testing::ProgramResult;
using kalvo::testing::ProgramRun;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::RecordTree;
using kalvo::testing::RunWhole;
using kalvo::testing::WriteFileBytes;
using testing::Has;
using testing::InstalledTool;
using testing::LinesWith;

// An installed tool whose user has run init, and a directory of the user's to work from that
// holds no event file.
struct AfterInit : InstalledTool {
  // EXPECT and not ASSERT, because a fatal assertion returns from its function, which googletest
  // does not allow in a constructor. The members below are already set when this body runs:
  // default initializers come first, and Root and Personal belong to the base.
  AfterInit() {
    kalvo::testing::ProgramResult made = Run({"init"});
    EXPECT_EQ(0, made.Status) << made.Stdout;
    fs::create_directories(Elsewhere);
  }
  // A run from Elsewhere; its standard output alone, its errors in Errors.
  ProgramResult RunThere(const std::vector<std::string>& args) {
    ProgramRun run = Process(args);
    run.Cwd = Elsewhere;
    run.StderrToStdout = false;
    run.StderrPath = Root / "stderr";
    ProgramResult result = RunWhole(run);
    // Replaced by each run, so a test must look at Errors before it calls RunThere again.
    Errors = ReadFileBytes(Root / "stderr");
    return result;
  }
  std::string Elsewhere = Root / "home/work";
  std::string Own = Personal + "/KALVO.OWN";
  std::string Errors;
};

// Counts without overlap, as the search goes on after each match; part must not be empty, or the
// search would not move. Two lines that end in CR LF give 2 for "\r\n".
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

// ---- Where your dates live.

TEST(WithoutAFile, AddWritesThePersonalFileOfTheDirectoryTheProgramReadsAndNamesIt) {
  AfterInit user;
  ProgramResult added = user.RunThere({"add", "B", "0314", "1950", "Sister", "born"});
  EXPECT_EQ(0, added.Status) << added.Stdout << user.Errors;
  std::string bytes = ReadFileBytes(user.Own);
  int line = Count(bytes.substr(0, bytes.find("B03141950 Sister born\r\n")), "\r\n") + 1;
  EXPECT_TRUE(Has(added, user.Own + ":" + std::to_string(line) + ": added \"B03141950 Sister born\"")) << added.Stdout;
  EXPECT_FALSE(PathExists(user.Elsewhere + "/KALVO.OWN"));
  EXPECT_EQ("", user.Errors);
  // Lists the day with the program as well, so the entry is known to be in a form and place it
  // reads.
  EXPECT_NE(std::string::npos, testing::ListDayByProgram(user.Personal, "0314").find("In 1950 Sister born"));
  // A first word that is no TYPE is the FILE.
  ProgramResult named = user.RunThere({"add", "KALVO.OWN", "B", "0315", "Here"});
  EXPECT_EQ(0, named.Status) << user.Errors;
  EXPECT_TRUE(Has(named, "KALVO.OWN:2: added \"B0315     Here\"")) << named.Stdout;
  EXPECT_TRUE(PathExists(user.Elsewhere + "/KALVO.OWN"));
}

TEST(WithoutAFile, CheckAndFixWorkOnTheDirectoryTheProgramReads) {
  AfterInit user;
  ProgramResult clean = user.RunThere({"check"});
  EXPECT_EQ(0, clean.Status) << clean.Stdout << user.Errors;
  // Twelve month files and KALVO.OWN make the 13.
  EXPECT_EQ("kalvo-db check: 13 files checked in " + user.Personal + ", no findings\n", clean.Stdout);
  // Saved by an editor with LF line ends.
  WriteFileBytes(user.Own, "!Mine\nB03141950 Sister born\nzzzzzzzzzz\nzzzzzzzzzz\n");
  ProgramResult found = user.RunThere({"check"});
  EXPECT_EQ(1, found.Status);
  EXPECT_TRUE(Has(found, user.Own + ":1: warning: LF-only line ends")) << found.Stdout;
  ProgramResult fixed = user.RunThere({"fix"});
  EXPECT_EQ(0, fixed.Status) << user.Errors;
  // One line end each for the title, the entry and the two closing lines makes 4.
  EXPECT_TRUE(Has(fixed, user.Own + ": changed: 4 line ends to CR LF; the old file is " + user.Own + ".bak"))
      << fixed.Stdout;
  // A second check shows that fix left nothing to find, and that the .bak beside the file is not
  // taken for an event file.
  EXPECT_EQ(0, user.RunThere({"check"}).Status);
}

// A directory made by hand with only KALVO.OWN in it: the program stops there with "Missing
// KALVO.JAN"; kalvo-db says so as it writes there, check finds it, and init mends it.
TEST(WithoutMonthFiles, AWriteWarnsAndNamesInitWhichMendsIt) {
  // Not AfterInit: init must come only after the first add and check have met the directory
  // without month files.
  InstalledTool installed;
  WriteFileBytes(installed.Personal + "/KALVO.OWN", CrLfLines({"!Mine", "zzzzzzzzzz", "zzzzzzzzzz"}));
  ProgramRun run = installed.Process({"add", "R", "0101", "New", "year"});
  run.StderrToStdout = false;
  run.StderrPath = installed.Root / "stderr";
  ProgramResult added = RunWhole(run);
  std::string errors = ReadFileBytes(installed.Root / "stderr");
  // The entry is written all the same, so the warning leaves the status at 0; check below counts
  // the same state as a finding and gives 1.
  EXPECT_EQ(0, added.Status) << errors;
  EXPECT_TRUE(Has(added, installed.Personal + "/KALVO.OWN:2: added")) << added.Stdout;
  EXPECT_EQ("kalvo-db: warning: " + installed.Personal +
                " holds no month file (KALVO.JAN .. KALVO.DEC), and the program lists nothing from it: it stops "
                "there with \"Missing\" and the month file's name; kalvo-db init adds them as links to the installed "
                "database\n",
            errors);
  ProgramResult checked = installed.Run({"check"});
  EXPECT_EQ(1, checked.Status);
  EXPECT_TRUE(Has(checked, installed.Personal + ": warning: no month file (KALVO.JAN .. KALVO.DEC)")) << checked.Stdout;
  EXPECT_TRUE(Has(checked, "kalvo-db check: 1 file checked in " + installed.Personal + ", 1 finding in 1\n"))
      << checked.Stdout;
  std::string mine = ReadFileBytes(installed.Personal + "/KALVO.OWN");
  ASSERT_EQ(0, installed.Run({"init"}).Status);
  // init adds what is missing and leaves the file that is there unchanged to the byte.
  EXPECT_EQ(mine, ReadFileBytes(installed.Personal + "/KALVO.OWN"));
  EXPECT_EQ(0, installed.Run({"check"}).Status);
  ProgramResult again = installed.Run({"add", "R", "0102", "Next", "day"});
  EXPECT_EQ(0, again.Status);
  EXPECT_FALSE(Has(again, "warning")) << again.Stdout;
}

// Without a data directory of one's own the program reads the installed database; a command that
// writes does not write there unless it is named. The package's KALVO.OWN there is a link to its
// configuration file; make install's is a file.
struct InstalledCase {
  const char* Name;
  bool OwnIsALinkToAConfigurationFile;
  bool AsRoot;  // else as a user, who is pointed to init
  friend void PrintTo(const InstalledCase& c, std::ostream* os) { *os << c.Name; }
};

const InstalledCase kInstalledCases[] = {
    {"RootMakeInstall", false, true},
    {"RootPackage", true, true},
    {"User", false, false},
};

class TheInstalledDatabase : public ::testing::TestWithParam<InstalledCase> {};

TEST_P(TheInstalledDatabase, IsWrittenOnlyWhenNamed) {
  const InstalledCase& c = GetParam();
  // A value is taken to mean that the test runs as root, since only then can it start a process
  // under another user.
  bool root = kalvo::testing::UnprivilegedUser().has_value();
  if (c.AsRoot && !root) GTEST_SKIP() << "root's refusal needs root";
  // missing is a reason to skip and is empty if a second user can be used. It counts only when
  // root tests the user's case; any other test user plays that part itself.
  if (std::string missing = kalvo::testing::MissingSecondUser(); !c.AsRoot && root && !missing.empty()) {
    GTEST_SKIP() << missing;
  }
  InstalledTool installed;
  std::string site = installed.Data + "/KALVO.OWN";
  // Turns the file into the package's layout. The rename must come first, as a link cannot be made
  // under a name still in use, and site then follows the real file.
  if (c.OwnIsALinkToAConfigurationFile) {
    std::string conffile = installed.Root / "etc/kalvo/KALVO.OWN";
    fs::create_directories(installed.Root / "etc/kalvo");
    fs::rename(site, conffile);
    fs::create_symlink(conffile, site);
    site = conffile;
  }
  WriteFileBytes(installed.Root / "contacts.vcf",
                 "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\nBDAY:1990-01-05\r\nEND:VCARD\r\n");
  installed.OpenToEveryone();
  // In the package's layout the configuration file lies outside share, so its bytes are read
  // separately.
  std::string before = RecordTree(installed.Root / "share") + ReadFileBytes(site);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"add", "B", "0105", "1990", "Ann", "born"},
                                               {"import", installed.Root / "contacts.vcf"}, {"fix"}}) {
    ProgramRun run = installed.Process(args);
    if (!c.AsRoot) run.RunAsUid = kalvo::testing::UnprivilegedUser();
    ProgramResult refused = RunWhole(run);
    EXPECT_EQ(2, refused.Status) << refused.Stdout;
    std::string without = args[0] + (args[0] == "import" ? " without --into" : " without a FILE");
    if (c.AsRoot) {
      EXPECT_TRUE(Has(refused, "kalvo-db: " + without + " would write KALVO.OWN of the installed database " +
                                   installed.Data + ", which every user's listing shows")) << refused.Stdout;
      EXPECT_TRUE(Has(refused, "Name it to write there")) << refused.Stdout;
    } else {
      EXPECT_TRUE(Has(refused, "kalvo-db: " + without + " has no data directory of yours to write")) << refused.Stdout;
      EXPECT_FALSE(Has(refused, "ask")) << refused.Stdout;
    }
    EXPECT_TRUE(Has(refused, "kalvo-db init makes a data directory of your own")) << refused.Stdout;
    EXPECT_EQ(before, RecordTree(installed.Root / "share") + ReadFileBytes(site));
  }
  if (!c.AsRoot) {
    if (!root) return;  // the test's own user owns this installed database
    // Named, it is still not the user's to write: the hint is the same.
    ProgramRun run = installed.Process({"add", installed.Data + "/KALVO.OWN", "B", "0105", "Ann"});
    run.RunAsUid = kalvo::testing::UnprivilegedUser();
    ProgramResult named = RunWhole(run);
    EXPECT_EQ(2, named.Status) << named.Stdout;
    EXPECT_TRUE(Has(named, "kalvo-db: you may not write in " + installed.Data +
                               "; kalvo-db init makes a data directory of your own")) << named.Stdout;
    EXPECT_EQ(before, RecordTree(installed.Root / "share") + ReadFileBytes(site));
    return;
  }
  // Named outright, the same writes go through. The card's FN Ann and BDAY 1990-01-05 become
  // B01051990 Ann born.
  ProgramResult into = installed.Run({"import", installed.Root / "contacts.vcf", "--into", installed.Data});
  EXPECT_EQ(0, into.Status) << into.Stdout;
  ProgramResult named = installed.Run({"add", installed.Data + "/KALVO.OWN", "R", "0106", "Site", "day"});
  EXPECT_EQ(0, named.Status) << named.Stdout;
  std::string after = ReadFileBytes(site);
  EXPECT_NE(std::string::npos, after.find("B01051990 Ann born\r\n")) << after;
  EXPECT_NE(std::string::npos, after.find("R0106     Site day\r\n")) << after;
  // A write that puts a new file in place of the name would turn the link into a plain file; the
  // layout has to stay as it was.
  EXPECT_EQ(c.OwnIsALinkToAConfigurationFile, fs::is_symlink(installed.Data + "/KALVO.OWN"));
}

INSTANTIATE_TEST_SUITE_P(Installs, TheInstalledDatabase, ::testing::ValuesIn(kInstalledCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- What is said, and where.

class LockWait : public ::testing::TestWithParam<const char*> {};

TEST_P(LockWait, ThatIsNoNumberOfSecondsIsRefused) {
  AfterInit user;
  std::string before = ReadFileBytes(user.Own);
  // The third argument is the value for KALVO_DB_LOCK_WAIT. The values include some that a lenient
  // number parser would take in part, such as " 5" and "5s".
  ProgramResult refused = user.Run({"add", "R", "0101", "Text"}, "", GetParam());
  EXPECT_EQ(2, refused.Status) << refused.Stdout;
  EXPECT_TRUE(Has(refused, "kalvo-db: KALVO_DB_LOCK_WAIT must be a whole number of seconds (0 or more), not \"" +
                               std::string(GetParam()) + "\"")) << refused.Stdout;
  EXPECT_EQ(before, ReadFileBytes(user.Own));
}

// Named by index because the values hold characters a test name may not have: "-1" is Case1.
INSTANTIATE_TEST_SUITE_P(Values, LockWait, ::testing::Values("soon", "-1", "1.5", " 5", "5s"),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(LockWaitOfNoSeconds, GivesUpAtOnceAndNeverSaysAsItWasOfAFileNotMade) {
  AfterInit user;
  // Held until the test ends, so both commands below meet the lock, and a wait of 0 seconds makes
  // them give up without a delay.
  HeldDirectoryLock lock(user.Personal);
  ProgramResult gave_up = user.Run({"fix", user.Own}, "", "0");
  EXPECT_EQ(2, gave_up.Status);
  EXPECT_TRUE(Has(gave_up, "gave up after 0 seconds")) << gave_up.Stdout;
  EXPECT_TRUE(Has(gave_up, user.Own + " is as it was")) << gave_up.Stdout;
  // This file does not exist yet, so the message must say it was not made; "as it was" would speak
  // of a file that was not there.
  std::string missing = user.Personal + "/mine.own";
  ProgramResult not_made = user.Run({"add", missing, "R", "0101", "Text"}, "", "0");
  EXPECT_EQ(2, not_made.Status);
  EXPECT_TRUE(Has(not_made, missing + " was not made")) << not_made.Stdout;
  EXPECT_FALSE(Has(not_made, "as it was")) << not_made.Stdout;
  EXPECT_FALSE(PathExists(missing));
}

// ---- Export sends your dates.

TEST(Export, WithoutFilesSendsThePersonalFileAndAllAddsTheMonthFiles) {
  AfterInit user;
  ASSERT_EQ(0, user.RunThere({"add", "B", "0314", "1950", "Sister", "born"}).Status);
  ProgramResult mine = user.RunThere({"export"});
  EXPECT_EQ(0, mine.Status) << user.Errors;
  // The file init makes holds no entry of its own, so the added birthday is the only event.
  EXPECT_EQ(1, Count(mine.Stdout, "BEGIN:VEVENT")) << mine.Stdout;
  EXPECT_TRUE(Has(mine, "SUMMARY:In 1950 Sister born")) << mine.Stdout;
  // The calendar fills standard output, so the summary goes to standard error; with another output
  // it may go to standard output, as the /dev/null case shows.
  EXPECT_NE(std::string::npos, user.Errors.find("1 event from 1 file (" + user.Own + ") to standard output"))
      << user.Errors;
  ProgramResult all = user.RunThere({"export", "--all", "--ics"});
  EXPECT_EQ(0, all.Status) << user.Errors;
  EXPECT_GT(Count(all.Stdout, "BEGIN:VEVENT"), 1000);
  EXPECT_TRUE(Has(all, "SUMMARY:In 1950 Sister born"));
}

// Standard output by its names, the null device, and a pipe by its name.
TEST(Export, WritesToDevicesAndPipesAsTheyStand) {
  AfterInit user;
  ASSERT_EQ(0, user.RunThere({"add", "B", "0314", "1950", "Sister", "born"}).Status);
  for (const char* out : {"/dev/stdout", "-"}) {
    ProgramResult result = user.RunThere({"export", "-o", out});
    EXPECT_EQ(0, result.Status) << user.Errors;
    EXPECT_TRUE(Has(result, "SUMMARY:In 1950 Sister born")) << out;
  }
  ProgramResult null = user.RunThere({"export", "-o", "/dev/null"});
  EXPECT_EQ(0, null.Status) << user.Errors;
  EXPECT_TRUE(Has(null, "1 event from 1 file (" + user.Own + ") to /dev/null")) << null.Stdout;
  // Writing a new file and renaming it over the name would leave a regular file here.
  EXPECT_FALSE(fs::is_regular_file("/dev/null"));
  std::string fifo = user.Root / "pipe";
  ASSERT_EQ(0, kalvo::testing::MakeFifo(fifo));
  std::string read;
  // The reader needs a thread of its own: opening a FIFO for reading waits for a writer and the
  // other way round, so reader and export must run at the same time.
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  ProgramResult piped = user.RunThere({"export", "-o", fifo});
  // After the join the reader has seen the end of the pipe, and read may be used here without a
  // race.
  reader.join();
  EXPECT_EQ(0, piped.Status) << user.Errors;
  EXPECT_NE(std::string::npos, read.find("SUMMARY:In 1950 Sister born")) << read;
  EXPECT_EQ(fs::file_type::fifo, fs::symlink_status(fifo).type());
}

// -o never puts a calendar in place of an event file: by its name in any case, by a link to one,
// by a second name of one.
struct EventFileCase {
  const char* Name;
  const char* Out;  // in the personal directory
  // Two wordings: either the path, after links and letter case, names an event file, or only the
  // file behind it is the same one.
  const char* Says;
  friend void PrintTo(const EventFileCase& c, std::ostream* os) { *os << c.Name; }
};

const EventFileCase kEventFileCases[] = {
    {"ThePersonalFile", "KALVO.OWN", "is named as an event file"},
    {"AMonthFileByLowerCase", "kalvo.dec", "is named as an event file"},
    {"ALinkToThePersonalFile", "link.ics", "is named as an event file"},
    {"AHardLinkOfThePersonalFile", "hard.ics", "is the event file "},
    {"AHardLinkOfAMonthFileNotExported", "month.ics", "is the event file "},
};

class ExportOverAnEventFile : public ::testing::TestWithParam<EventFileCase> {};

TEST_P(ExportOverAnEventFile, IsRefusedAndTheFileStays) {
  AfterInit user;
  ASSERT_EQ(0, user.RunThere({"add", "B", "0314", "1950", "Sister", "born"}).Status);
  fs::create_symlink(user.Own, user.Personal + "/link.ics");
  fs::create_hard_link(user.Own, user.Personal + "/hard.ics");
  // init leaves KALVO.DEC as a link, so canonical finds the installed file first; the hard link is
  // then to that file and not to the symbolic link.
  fs::create_hard_link(fs::canonical(user.Personal + "/KALVO.DEC"), user.Personal + "/month.ics");
  std::string out = user.Personal + "/" + GetParam().Out;
  // The installed data is recorded as well, because month.ics is a second name of a file there.
  // The record also shows that no kalvo.dec was made.
  std::string before = RecordTree(user.Root / "home") + RecordTree(user.Data);
  ProgramResult refused = user.Run({"export", "-o", out});
  EXPECT_EQ(2, refused.Status) << refused.Stdout;
  EXPECT_TRUE(Has(refused, "kalvo-db: " + out + " " + GetParam().Says)) << refused.Stdout;
  EXPECT_TRUE(Has(refused, "export never puts a calendar in place of one")) << refused.Stdout;
  EXPECT_EQ(before, RecordTree(user.Root / "home") + RecordTree(user.Data));
}

INSTANTIATE_TEST_SUITE_P(Names, ExportOverAnEventFile, ::testing::ValuesIn(kEventFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- The manual's examples, as written.

// The commands of the manual's EXAMPLES, as a shell gets them: roff's escapes undone and a line
// that ends in a backslash joined to the next.
std::vector<std::string> ManualExamples() {
  std::string page = ReadFileBytes(std::string(DATA_DIR) + "/../man/kalvo-db.1");
  std::string examples = page.substr(page.find(".SH EXAMPLES"));
  // The search starts after the section's own heading; if no other section follows, find gives
  // npos and the rest of the page is taken.
  examples = examples.substr(0, examples.find("\n.SH ", 1));
  std::vector<std::string> commands;
  bool in_block = false;
  std::string pending;
  for (const std::string& raw : LinesWith(examples, "")) {
    // Between .nf and .fi the page is set without filling; only there are lines taken as commands,
    // and prose is passed over.
    if (raw == ".nf" || raw == ".fi") {
      in_block = raw == ".nf";
      continue;
    }
    if (!in_block || raw.empty() || raw[0] == '.') continue;
    std::string line;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // Each branch moves i over all but one character of the escape and leaves the last step to
      // the loop: the two-character escapes add 1, the four characters of \(aq add 3.
      if (raw.compare(i, 2, "\\-") == 0) {
        line += '-';
        ++i;
      } else if (raw.compare(i, 4, "\\(aq") == 0) {
        line += '\'';
        i += 3;
      } else if (raw.compare(i, 2, "\\e") == 0) {
        line += '\\';
        ++i;
      } else {
        line += raw[i];
      }
    }
    pending += line;
    // Tested after the escapes are undone, so a line end written as \e counts. The backslash goes
    // and the next line is joined on without a blank, as a shell does; the command is stored once
    // a line ends without one.
    if (!pending.empty() && pending.back() == '\\') {
      pending.pop_back();
      continue;
    }
    commands.push_back(pending);
    pending.clear();
  }
  return commands;
}

TEST(ManualExamples, WorkAsWrittenAfterInit) {
  std::vector<std::string> examples = ManualExamples();
  ASSERT_GE(examples.size(), 8u);
  // init must be first, since the later examples rely on the directory it makes.
  EXPECT_EQ("kalvo-db init", examples.front());
  InstalledTool installed;
  kalvo::testing::CopyTree(std::string(FIXTURES_DIR) + "/google.vcf", installed.Home + "/contacts.vcf");
  // A user of an installation, which is root's.
  if (std::string missing = installed.AsUnprivilegedUser(); !missing.empty()) GTEST_SKIP() << missing;
  std::string own = installed.Personal + "/KALVO.OWN";
  std::vector<std::string> skipped;
  for (const std::string& example : examples) {
    // Written out: no variable that is unset once init has made KALVO needless.
    ASSERT_EQ(std::string::npos, example.find('$')) << example;
    // Only this example depends on a file that a system may lack; the others still run, and the
    // skip is reported at the end.
    if (example.find("/usr/share/calendar/calendar.history") != std::string::npos &&
        !PathExists("/usr/share/calendar/calendar.history")) {
      skipped.push_back(example);
      continue;
    }
    if (example == "kalvo-db fix") {
      // As a Linux editor saves it.
      std::string bytes = ReadFileBytes(own);
      // Removes the CR of each pair and keeps the LF; without this the fix example would have
      // nothing to change.
      for (std::size_t at; (at = bytes.find("\r\n")) != std::string::npos;) bytes.erase(at, 1);
      WriteFileBytes(own, bytes);
    }
    ProgramRun run;
    run.Program = "/bin/sh";
    run.Args = {"-c", example};
    run.Env = kalvo::testing::BaseEnvironment();
    // Only the installed tool's directory is searched, so an example cannot pick up another
    // kalvo-db from the system.
    run.Env["PATH"] = installed.Root / "bin";
    run.Env["HOME"] = installed.Home;
    run.Cwd = installed.Home;
    run.StderrToStdout = true;
    run.RunAsUid = installed.As;
    ProgramResult result = RunWhole(run);
    EXPECT_EQ(0, result.Status) << example << "\n" << result.Stdout;
    if (example == "kalvo-db fix") {
      EXPECT_TRUE(Has(result, own + ": changed: ")) << result.Stdout;
    }
  }
  EXPECT_EQ(0, installed.Run({"check"}).Status);
  std::string march = testing::ListDayByProgram(installed.Personal, "0314");
  EXPECT_NE(std::string::npos, march.find("In 1950 Sister born")) << march;
  std::string december = testing::ListDayByProgram(installed.Personal, "1210");
  EXPECT_NE(std::string::npos, december.find("Buy gifts")) << december;
  EXPECT_NE(std::string::npos, december.find("Ada Example born")) << december;
  std::string calendar = ReadFileBytes(installed.Home + "/kalvo.ics");
  EXPECT_NE(std::string::npos, calendar.find("SUMMARY:In 1950 Sister born")) << calendar;
  EXPECT_NE(std::string::npos, calendar.find("SUMMARY:In 1815 Ada Example born")) << calendar;
  // Placed after the checks that hold without the history example too; those below need it to have
  // run.
  if (!skipped.empty()) GTEST_SKIP() << "needs /usr/share/calendar (Debian: calendar) for: " << skipped.front();
  EXPECT_FALSE(fs::is_symlink(installed.Personal + "/KALVO.JUL"));  // an own copy, with the history in it
  // The copy holds the installed lines and the added history, so it must be larger than the
  // installed file, which has not received them.
  EXPECT_GT(ReadFileBytes(installed.Personal + "/KALVO.JUL").size(), ReadFileBytes(installed.Data + "/KALVO.JUL").size());
}

}  // namespace
}  // namespace kalvo::db
