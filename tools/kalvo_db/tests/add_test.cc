/*
 * Runs the add command of kalvo-db through RunTool and compares the exit status, what it prints
 * and the exact bytes of the event file it leaves. A test makes its own TempDir and either writes
 * a file there first or leaves it for add to create. Single tests cover sorted placing, wrapping
 * of wide texts and canonical form; two tables then run one argument list per row, GoodAdd for
 * lines that must be written and BadAdd for refusals that must leave the file alone.
 */
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

using kalvo::testing::CrLfLines;
using kalvo::testing::PathExists;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;
using testing::RunTool;

using testing::kClosing;

TEST(Add, CreatesAMissingFileWithAHeaderAndTheClosingLines) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  testing::ToolRun run = RunTool({"add", path, "B", "0314", "1950", "Sister", "born"});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ(CrLfLines({"!Personal Birthdays, Reminders & Important Dates", "B03141950 Sister born"}) + kClosing,
            ReadFileBytes(path));
  EXPECT_NE(std::string::npos, run.Out.find(path + ":2: added \"B03141950 Sister born\"")) << run.Out;
  // A backup keeps old bytes, and a file that did not exist has none.
  EXPECT_FALSE(PathExists(path + ".bak"));
}

TEST(Add, InsertsAtItsSortedPlaceAfterEqualKeys) {
  TempDir dir;
  std::string path = dir / "KALVO.DEC";
  std::string before = CrLfLines({"!December", "B12161901 Founder born", "S12161760 Fire", "S12161874 Tram ran;",
                                  "S12161874Cpassengers rode free", "S12171802 Next day"}) +
                       kClosing;
  WriteFileBytes(path, before);
  // The key S12161874 is already there and has a continuation line. The new entry must land after
  // that C line, not before it, or the continuation would belong to the wrong entry.
  ASSERT_EQ(0, RunTool({"add", path, "S", "1216", "1874", "Horses", "rested"}).Status);
  ASSERT_EQ(0, RunTool({"add", path, "R", "12??", "Buy", "gifts"}).Status);
  testing::ToolRun run = RunTool({"add", path, "S", "1216", "18??", "Tower", "begun"});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ(CrLfLines({"!December", "B12161901 Founder born", "R12??     Buy gifts", "S12161760 Fire",
                       "S121618   Tower begun", "S12161874 Tram ran;", "S12161874Cpassengers rode free",
                       "S12161874 Horses rested", "S12171802 Next day"}) +
                kClosing,
            ReadFileBytes(path));
  EXPECT_NE(std::string::npos, run.Out.find(path + ":5: added")) << run.Out;
  EXPECT_EQ(0, RunTool({"check", path}).Status) << RunTool({"check", path}).Out;
}

TEST(Add, ATextTooWideForALineGoesOnInContinuationLines) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::vector<std::string> args = {"add", path, "S", "0704", "1776"};
  // The words come to 350 characters and the 59 blanks between them make 409. A line of at most
  // 255 has 10 columns before its text, which leaves 245, so one continuation line is enough.
  for (int i = 0; i < 60; ++i) args.push_back("word" + std::to_string(i));  // 6 or 7 characters each
  testing::ToolRun run = RunTool(args);
  ASSERT_EQ(0, run.Status);
  EXPECT_NE(std::string::npos, run.Out.find("\" and 1 continuation line\n")) << run.Out;
  std::string bytes = ReadFileBytes(path);
  std::vector<std::string> lines;
  std::string text;
  for (std::size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  ASSERT_EQ(5u, lines.size());  // the header, the entry on two lines, the closing lines
  EXPECT_EQ("S07041776 word0 word1", lines[1].substr(0, 21));
  EXPECT_LE(lines[1].size(), 255u);
  // A continuation line repeats the type, date and year of its entry and has C in column ten.
  EXPECT_EQ("S07041776C", lines[2].substr(0, 10));
  // The blank at the cut stands on neither line, so it is put back here; the comparison below then
  // shows that no word was lost, doubled or split.
  std::string joined = lines[1].substr(10) + " " + lines[2].substr(10);
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += (i == 0 ? "" : " ") + ("word" + std::to_string(i));
  EXPECT_EQ(expected, joined);
  EXPECT_EQ(0, RunTool({"check", path}).Status);
}

// The reported case: a word of 300 letters "\xC3\x84" (A umlaut) has no blank to cut at; it is cut
// between two characters, so that each line is whole UTF-8.
TEST(Add, AnUnbrokenUtf8TextIsCutBetweenCharacters) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string word;
  for (int i = 0; i < 150; ++i) word += "\xC3\x84";
  ASSERT_EQ(0, RunTool({"add", path, "B", "0101", word}).Status);
  // The word is 300 bytes and a line has room for 245 of them. Byte 245 is the first half of a
  // character, so the cut moves back to 244: 122 characters on the first line, 28 on the second.
  EXPECT_EQ(CrLfLines({"!Personal Birthdays, Reminders & Important Dates", "B0101     " + word.substr(0, 244),
                       "B0101    C" + word.substr(244)}) +
                kClosing,
            ReadFileBytes(path));
}

TEST(Add, ADoubleDashKeepsAYearLikeWordInTheText) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  // Without the dashes 1000 would be read as the YEAR; with them the year columns stay blank.
  ASSERT_EQ(0, RunTool({"add", path, "S", "0101", "--", "1000", "people", "came"}).Status);
  // The dashes may also follow a YEAR: 1999 fills the year columns and 2000 begins the text.
  ASSERT_EQ(0, RunTool({"add", path, "S", "0102", "1999", "--", "2000", "people", "came"}).Status);
  std::string bytes = ReadFileBytes(path);
  EXPECT_NE(std::string::npos, bytes.find("\r\nS0101     1000 people came\r\n"));
  EXPECT_NE(std::string::npos, bytes.find("\r\nS01021999 2000 people came\r\n"));
}

TEST(Add, AWeekdayLineGetsItsDayInColumnTen) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  WriteFileBytes(path, CrLfLines({"R12       Buy gifts", "R12161991 Dentist at ten"}) + kClosing);
  // The date is given with two blanks for the day, the other way to write a wildcard, and is kept
  // so. The 2 takes column ten, so the text follows it with no blank between.
  testing::ToolRun run = RunTool({"add", "--weekday", "2", path, "R", "12  ", "Team", "meeting", "at", "nine"});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ(CrLfLines({"R12       Buy gifts", "R12      2Team meeting at nine", "R12161991 Dentist at ten"}) + kClosing,
            ReadFileBytes(path));
  EXPECT_EQ(0, RunTool({"check", path}).Status);
}

TEST(Add, PutsAFileInCanonicalFormAndSaysWhatElseChanged) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  // Three things here are not canonical: LF line ends, keys out of order and no closing lines. The
  // message checked below counts each of them apart from the added line.
  std::string before = "S0102     B\nS0101     A\n";
  WriteFileBytes(path, before);
  testing::ToolRun run = RunTool({"add", path, "S", "0103", "C"});
  EXPECT_EQ(0, run.Status);
  // A file that already exists gets no header line, even when it has none.
  EXPECT_EQ(CrLfLines({"S0101     A", "S0102     B", "S0103     C"}) + kClosing, ReadFileBytes(path));
  EXPECT_EQ(before, ReadFileBytes(path + ".bak"));
  EXPECT_EQ(path + ":3: added \"S0103     C\"\n" + path + ": also changed: 2 line ends to CR LF, 2 lines into key order and 2 closing lines added\n" +
                path + ": the old file is " + path + ".bak\n",
            run.Out);
}

// Dates and years add takes, and the line each gives.
struct GoodAddCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* Name;
  std::vector<std::string> Args;  // after the file
  const char* Line;
  // GoogleTest finds this by its name and prints the case with it when a test fails, instead of
  // dumping the bytes of the struct.
  friend void PrintTo(const GoodAddCase& c, std::ostream* os) { *os << c.Name; }
};

// A word after MMDD counts as a YEAR only if it has four characters, known digits first and ?
// after them. So 187? gives the columns 187 and a blank, while 18?5, ?874 and 18745 stay in the
// text and leave the year columns blank.
const GoodAddCase kGoodAdds[] = {
    {"ThirtiethOfApril", {"S", "0430", "Text"}, "S0430     Text"},
    {"ThirtyFirstOfDecember", {"S", "1231", "Text"}, "S1231     Text"},
    {"ThirtyFirstOfEveryMonth", {"R", "??31", "Pay"}, "R??31     Pay"},
    {"YearThenOneWord", {"S", "0101", "1999", "Word"}, "S01011999 Word"},
    {"YearLikeTextAfterADoubleDash", {"S", "0101", "--", "1999"}, "S0101     1999"},
    {"LastDigitUnknown", {"S", "0101", "187?", "Tram"}, "S0101187  Tram"},
    {"UnknownDigitBeforeAKnownOneIsText", {"S", "0101", "18?5", "Tram"}, "S0101     18?5 Tram"},
    {"UnknownCenturyIsText", {"S", "0101", "?874", "Tram"}, "S0101     ?874 Tram"},
    {"LetterIsText", {"S", "0101", "1a74", "Tram"}, "S0101     1a74 Tram"},
    {"FiveDigitsAreText", {"S", "0101", "18745", "Tram"}, "S0101     18745 Tram"},
};

class GoodAdd : public ::testing::TestWithParam<GoodAddCase> {};

TEST_P(GoodAdd, CreatesTheFileWithItsLineAndSaysSoLineByLine) {
  const GoodAddCase& c = GetParam();
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::vector<std::string> args = {"add", path};
  args.insert(args.end(), c.Args.begin(), c.Args.end());
  testing::ToolRun run = RunTool(args);
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ(CrLfLines({"!Personal Birthdays, Reminders & Important Dates", c.Line}) + kClosing, ReadFileBytes(path));
  // The whole output is compared, so any further message, such as one about a backup, would fail
  // the test.
  EXPECT_EQ(path + ":2: added \"" + c.Line + "\"\n" + path +
                ": created, with the header line \"!Personal Birthdays, Reminders & Important Dates\" and the closing "
                "lines\n",
            run.Out);
}

INSTANTIATE_TEST_SUITE_P(Arguments, GoodAdd, ::testing::ValuesIn(kGoodAdds),
                         [](const auto& info) { return std::string(info.param.Name); });

// Arguments add must refuse, and what it says.
struct BadAddCase {
  const char* Name;
  std::vector<std::string> Args;  // after the file
  // The name matters: a month file such as KALVO.JAN refuses lines of another month, which
  // KALVO.OWN may hold.
  const char* FileName;
  const char* Says;
  friend void PrintTo(const BadAddCase& c, std::ostream* os) { *os << c.Name; }
};

// WeekdayTooWide has 250 characters where 245 fit; column ten holds either the weekday or the C of
// a continuation, so such a line is refused rather than wrapped. TextForgottenAfterTheYear reads
// 1950 as the YEAR and is left with no TEXT.
const BadAddCase kBadAdds[] = {
    {"UnknownType", {"X", "0314", "Sister"}, "KALVO.OWN", "TYPE must be B, R, S or *"},
    {"LowerCaseType", {"b", "0314", "Sister"}, "KALVO.OWN", "TYPE must be B, R, S or *"},
    {"ShortDate", {"B", "314", "Sister"}, "KALVO.OWN", "MMDD must be four characters"},
    {"BlankBesideDigit", {"B", "03 4", "Sister"}, "KALVO.OWN", "day \" 4\" is no wildcard"},
    {"NoSuchMonth", {"B", "1314", "Sister"}, "KALVO.OWN", "there is no month 13"},
    {"NoSuchDay", {"B", "0431", "Sister"}, "KALVO.OWN", "there is no day 31 in April"},
    {"BothWildcards", {"R", "????", "Rent"}, "KALVO.OWN", "both the month and the day are wildcards"},
    {"NoText", {"B", "0314"}, "KALVO.OWN", "add needs [FILE] TYPE MMDD and a TEXT"},
    {"EmptyText", {"B", "0314", ""}, "KALVO.OWN", "the TEXT is empty"},
    {"TextForgottenAfterTheYear", {"B", "0314", "1950"}, "KALVO.OWN",
     "add needs a TEXT after the YEAR 1950; put -- before a TEXT that starts like a year"},
    {"LineEndInText", {"B", "0314", "Sister\r\nS0101"}, "KALVO.OWN", "control character"},
    {"NoDay32OfAnyMonth", {"R", "??32", "Pay"}, "KALVO.OWN", "there is no day 32"},
    {"WeekdayAsTheLastWord", {"--weekday"}, "KALVO.OWN", "--weekday needs a day 1..7"},
    {"NoSuchWeekday", {"--weekday=8", "R", "12??", "Meeting"}, "KALVO.OWN", "--weekday must be 1 (Sunday) .. 7"},
    {"WeekdayTooWide", {"--weekday=2", "R", "12??", std::string(250, 'x')}, "KALVO.OWN",
     "a weekday line must fit on one line"},
    {"OtherMonthOfEveryDayInMonthFile", {"S", "05??", "Spring"}, "KALVO.JAN", "belongs in KALVO.MAY or KALVO.OWN"},
    {"OtherMonthInMonthFile", {"S", "0512", "Spring"}, "KALVO.JAN",
     "a line of May in KALVO.JAN: the program reads this file only for days of January, so the line is never "
     "listed (it belongs in KALVO.MAY or KALVO.OWN)"},
};

class BadAdd : public ::testing::TestWithParam<BadAddCase> {};

TEST_P(BadAdd, IsRefusedAndTheFileStaysAsItWas) {
  const BadAddCase& c = GetParam();
  TempDir dir;
  std::string path = dir / c.FileName;
  // The entry is of January, so it is in place in KALVO.JAN as well as in KALVO.OWN, and a refusal
  // can only come from the arguments.
  std::string before = CrLfLines({"!Mine", "S0101     New year"}) + kClosing;
  WriteFileBytes(path, before);
  std::vector<std::string> args = {"add", path};
  args.insert(args.end(), c.Args.begin(), c.Args.end());
  testing::ToolRun run = RunTool(args);
  EXPECT_EQ(2, run.Status);
  EXPECT_NE(std::string::npos, run.Err.find(c.Says)) << run.Err;
  EXPECT_EQ(before, ReadFileBytes(path));
  // A backup would show that the rewrite had begun before the arguments were refused.
  EXPECT_FALSE(PathExists(path + ".bak"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadAdd, ::testing::ValuesIn(kBadAdds),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::db
