// Whole runs over whatever a shared database may hold and whatever a start-up file may pass: each
// run ends promptly, with the output and status of the same run over a tame equivalent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/installation.h"

namespace kalvo::testing {
namespace {

namespace fs = std::filesystem;

const std::string kMonthRecords = CrLfLines({"!Hostile input", "B12161900 First birthday", "S12161800 First event"});
const std::string kLastRecords = CrLfLines({"S12161999 Last event", "S1231     not examined", "S1231     never"});
const std::string kOwnRecords =
    CrLfLines({"!Own dates", "B1216     Own birthday", "R1216     Own reminder", "S1231", "S1231"});

// Writes at least size bytes of one repeated piece, whole pieces a megabyte at a time, after a head
// and before a tail.
void WriteLarge(const std::string& path, const std::string& head, const std::string& piece, std::size_t size,
                const std::string& tail) {
  std::string block;
  while (block.size() + piece.size() <= (1u << 20)) block += piece;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << head;
  for (std::size_t written = 0; written < size; written += block.size()) {
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  out << tail;
  ASSERT_TRUE(out.good()) << path;
}

using Setup = std::function<void(const std::string& data)>;

struct FileCase {
  const char* Name;
  Setup Hostile;    // the data directory as the case has it
  Setup Tame;       // what the run must treat it as
  int Expected;
  friend void PrintTo(const FileCase& c, std::ostream* os) { *os << c.Name; }
};

void Month(const std::string& data, const std::string& bytes) { WriteFileBytes(data + "/KALVO.DEC", bytes); }
void Own(const std::string& data) { WriteFileBytes(data + "/KALVO.OWN", kOwnRecords); }
void Unreadable(const std::string& path) { fs::permissions(path, fs::perms::none); }

const FileCase kFileCases[] = {
    {"MonthFileUnreadable",
     [](const std::string& d) { Month(d, kMonthRecords + kLastRecords), Unreadable(d + "/KALVO.DEC"), Own(d); },
     [](const std::string& d) { Own(d); }, 4},
    {"MonthFileIsADirectory", [](const std::string& d) { fs::create_directory(d + "/KALVO.DEC"), Own(d); },
     [](const std::string& d) { Own(d); }, 4},
    {"MonthFileIsAnEndlessDevice",
     [](const std::string& d) { fs::create_symlink("/dev/zero", d + "/KALVO.DEC"), Own(d); },
     [](const std::string& d) { Own(d); }, 4},
    {"PersonalFileUnreadable",
     [](const std::string& d) { Month(d, kMonthRecords + kLastRecords), Own(d), Unreadable(d + "/KALVO.OWN"); },
     [](const std::string& d) { Month(d, kMonthRecords + kLastRecords); }, 0},
    {"PersonalFileIsADirectory",
     [](const std::string& d) { Month(d, kMonthRecords + kLastRecords), fs::create_directory(d + "/KALVO.OWN"); },
     [](const std::string& d) { Month(d, kMonthRecords + kLastRecords); }, 0},
    {"PersonalFileIsAnEndlessDevice",
     [](const std::string& d) {
       Month(d, kMonthRecords + kLastRecords), fs::create_symlink("/dev/zero", d + "/KALVO.OWN");
     },
     [](const std::string& d) { Month(d, kMonthRecords + kLastRecords); }, 0},
    // 100 MB of records for other days between the first and the last: none of them changes anything.
    {"HundredMegabyteMonthFile",
     [](const std::string& d) {
       WriteLarge(d + "/KALVO.DEC", kMonthRecords, "S12171850 not today, one of very many\r\n", 100u << 20,
                  kLastRecords);
       Own(d);
     },
     [](const std::string& d) { Month(d, kMonthRecords + kLastRecords), Own(d); }, 0},
    // A line of 10 MB is cut to its first 255 characters; the rest up to its line end is skipped.
    {"TenMegabyteLine",
     [](const std::string& d) {
       WriteLarge(d + "/KALVO.DEC", kMonthRecords + "S12161950 Long", " and long", 10u << 20, "\r\n" + kLastRecords);
       Own(d);
     },
     [](const std::string& d) {
       std::string line = "S12161950 Long";
       while (line.size() < 255) line += " and long";
       Month(d, kMonthRecords + line.substr(0, 255) + "\r\n" + kLastRecords), Own(d);
     },
     0},
    // One line with no line end: the month file of a single line, as an empty one is.
    {"MonthFileOfNulBytes", [](const std::string& d) { WriteLarge(d + "/KALVO.DEC", "", std::string(1, '\0'), 1u << 20, ""); },
     [](const std::string& d) { Month(d, ""); }, 0},
    // A million empty lines, each matched on positions that nothing ever wrote.
    {"MonthFileOfOnlyCarriageReturns", [](const std::string& d) { WriteLarge(d + "/KALVO.DEC", "", "\r", 1u << 20, ""); },
     [](const std::string& d) { Month(d, ""); }, 0},
};

class HostileFile : public ::testing::TestWithParam<FileCase> {};

// Run as a user for whom permission bits hold: as root an unreadable file would be read.
TEST_P(HostileFile, ListsWhatATameEquivalentLists) {
  if (std::string missing = MissingSecondUser(); !missing.empty()) GTEST_SKIP() << missing;
  const FileCase& c = GetParam();
  Installation tame;
  c.Tame(tame.Data);
  ProgramRun tame_run = tame.Run({"NOCOLOR"});
  tame_run.RunAsUid = UnprivilegedUser();
  ProgramResult expected = RunWhole(tame_run);
  ASSERT_EQ(c.Expected, expected.Status);

  Installation hostile;
  c.Hostile(hostile.Data);
  ProgramRun run = hostile.Run({"NOCOLOR"});
  run.RunAsUid = UnprivilegedUser();
  run.TimeoutSeconds = 60;
  ProgramResult result = RunWhole(run);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_EQ(c.Expected, result.Status);
  EXPECT_EQ(expected.Stdout, result.Stdout);
}

INSTANTIATE_TEST_SUITE_P(EventFiles, HostileFile, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A month file of more than one buffer whose last line has no line end, so that the end of the
// text falls on every place near the end of a buffer's worth: the listing is the same each time.
struct UnendedCase {
  const char* Name;
  std::size_t Around;  // the file sizes tried lie around this
  bool WithOwn;
  friend void PrintTo(const UnendedCase& c, std::ostream* os) { *os << c.Name; }
};

const UnendedCase kUnendedCases[] = {
    {"OneBuffer", 16384, false},
    {"OneBufferWithOwnFile", 16384, true},
    {"TwoBuffers", 32768, false},
    {"TwoBuffersWithOwnFile", 32768, true},
};

class UnendedLastLine : public ::testing::TestWithParam<UnendedCase> {};

TEST_P(UnendedLastLine, ListsWhatItWouldWithALineEnd) {
  const UnendedCase& c = GetParam();
  const std::string head = CrLfLines({"!Big month", "S12161900 First event"});
  const std::string filler = "S12171901 filler\r\n";
  const std::string tail = CrLfLines({"S12161950 Late event", "S12171999 not examined"}) + "S12171999 never";
  std::string expected = "\r\n \"Kalvo/PC II\" version 1.0 of April 10th\r\n\r\n"
                         "Good Morning!  Today is Monday, December 16, 1991 and it's 10:00 AM\r\n\r\n"
                         " Searching: \"KALVO.DEC\" - Big month\r\n";
  if (c.WithOwn) expected += "       Plus \"KALVO.OWN\" - Own dates\r\n";
  expected += "\r\n Important Birthdays on December 16: \r\n";
  if (c.WithOwn) {
    expected += "        Own birthday\r\n\r\n Things to Remember for December 16: \r\n        Own reminder\r\n";
  }
  expected += "\r\n Events in History on December 16: \r\nIn 1900 First event\r\nIn 1950 Late event\r\n"
              "\r\n That's all for KALVO! \r\n";
  Installation installation;
  if (c.WithOwn) Own(installation.Data);
  for (std::size_t size = c.Around - 40; size <= c.Around + 40; ++size) {
    SCOPED_TRACE("size " + std::to_string(size));
    std::size_t fillers = (size - head.size() - tail.size()) / filler.size();
    std::string bytes = head;
    for (std::size_t i = 0; i < fillers; ++i) bytes += filler;
    bytes += tail + std::string(size - bytes.size() - tail.size(), 'x');
    ASSERT_EQ(size, bytes.size());
    Month(installation.Data, bytes);
    ProgramResult result = RunWhole(installation.Run({"NOCOLOR", "NOPAUSE"}));
    ASSERT_EQ(0, result.TermSignal);
    ASSERT_EQ(0, result.Status);
    ASSERT_EQ(expected, result.Stdout);
  }
}

INSTANTIATE_TEST_SUITE_P(MonthFiles, UnendedLastLine, ::testing::ValuesIn(kUnendedCases),
                         [](const auto& info) { return std::string(info.param.Name); });

using Words = std::function<std::vector<std::string>()>;

struct WordsCase {
  const char* Name;
  Words Hostile;
  std::vector<std::string> Tame;  // empty: the output is checked against Needed alone
  int Expected;
  std::function<std::string(const std::vector<std::string>&)> Needed;  // a text the output must hold
  friend void PrintTo(const WordsCase& c, std::ostream* os) { *os << c.Name; }
};

std::vector<std::string> TenThousandWords(const std::string& last) {
  const char* cycle[] = {"NOCOLOR", "nowarn", "0101", "LINE43", "line50", "Wait3"};
  std::vector<std::string> words;
  for (int i = 0; i < 9999; ++i) words.push_back(cycle[i % 6]);
  words.push_back(last);
  return words;
}

std::string Echo(const std::vector<std::string>& words) {
  std::string echo = "Parameters from Command Line = \"";
  for (const std::string& word : words) echo += (words.size() >= 2 ? " " : "") + word;
  return echo + "\"\r\n";
}

const WordsCase kWordsCases[] = {
    // Only the last date word counts, and a repeated option is set again.
    {"TenThousandWords", [] { return TenThousandWords("1216"); }, {"NOCOLOR", "NOWARN", "LINE50", "1216"}, 0, nullptr},
    {"TenThousandWordsAndABadDate", [] { return TenThousandWords("12x6"); }, {}, 2,
     [](const std::vector<std::string>& words) { return "\"12x6\" for MMDD is not numeric.  Example: Dec. 25 = 1225\r\n\r\n" + Echo(words); }},
    {"HundredThousandCharacterWord", [] { return std::vector<std::string>{std::string(100000, '7')}; }, {}, 1,
     [](const std::vector<std::string>& words) {
       return "\"" + words[0] + "\" is not in MMDD month/date format.  Example: Dec. 25 = 1225\r\n\r\n" + Echo(words);
     }},
};

class HostileWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(HostileWords, EndPromptlyWithTheirVerdict) {
  const WordsCase& c = GetParam();
  Installation installation;
  Month(installation.Data, kMonthRecords + kLastRecords);
  std::vector<std::string> words = c.Hostile();
  ProgramRun run = installation.Run(words);
  ProgramResult result = RunWhole(run);
  EXPECT_FALSE(result.TimedOut);
  EXPECT_EQ(0, result.TermSignal);
  EXPECT_EQ(c.Expected, result.Status);
  if (!c.Tame.empty()) {
    EXPECT_EQ(RunWhole(installation.Run(c.Tame)).Stdout, result.Stdout);
  }
  if (c.Needed) {
    EXPECT_NE(std::string::npos, result.Stdout.find(c.Needed(words)));
  }
}

INSTANTIATE_TEST_SUITE_P(CommandLine, HostileWords, ::testing::ValuesIn(kWordsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::testing
