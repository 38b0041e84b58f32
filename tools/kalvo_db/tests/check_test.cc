/*
 * Writes small event files to a scratch directory, runs the check command on them and compares
 * status, warnings and line numbers with what is expected. Each row of kBadFiles demands exactly
 * one warning at a given line, each row of kCleanFiles none; the single tests cover several
 * findings at once, unreadable paths, options and very long paths. The status is 0 without
 * findings, 1 with findings, and 2 when a file cannot be read or an option is unknown. Tests that
 * write files each make their own TempDir, so no state passes between them.
 */
#include "entries/check.h"

#include <gtest/gtest.h>

#include "entries/event_lines.h"
#include "text/utf8.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

using kalvo::testing::CrLfLines;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;
using testing::LinesWith;
using testing::RunTool;

using testing::kClosing;

// A small bad file, the one finding it must give, and where.
struct BadFileCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only
  // letters, digits and underscores.
  const char* Name;
  // The name is part of the input: under KALVO.JAN a line dated in May is a finding, as the
  // OtherMonth row shows.
  const char* FileName;
  std::string Bytes;
  int Line;
  const char* Says;  // a part of the message
  // googletest finds this overload by argument-dependent lookup and prints the case's name in a
  // failure, where it would otherwise dump the struct's bytes.
  friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.Name; }
};

const BadFileCase kBadFiles[] = {
    {"LfOnly", "KALVO.OWN", "!Own\nB03141950 Sister born\nzzzzzzzzzz\nzzzzzzzzzz\n", 1, "LF-only line ends"},
    {"MixedLineEnds", "KALVO.OWN", "!Own\r\nB03141950 Sister born\nB03151950 Twin born\r\n" + kClosing, 2,
     "1 lines end with LF alone"},
    {"LoneLfOnTheFirstLine", "KALVO.OWN", "!Own\nB03141950 Sister born\r\n" + kClosing, 1,
     "mixed line ends: 1 lines end with LF alone, this one first"},
    {"OneLineEndAndThatAnLf", "KALVO.OWN", "!Own\n", 1, "LF-only line ends"},
    {"OverLong", "KALVO.OWN", CrLfLines({"!Own", "S0101     " + std::string(290, 'x')}) + kClosing, 2,
     "a line of 300 characters: the program keeps the first 255 and drops the last 45"},
    {"BirthdayAfterHistory", "KALVO.OWN",
     CrLfLines({"!Own", "S0314     Pi day", "B03141950 Sister born"}) + kClosing, 3,
     "reads this birthday after the reminders or history lines and drops it"},
    {"ReminderAfterHistory", "KALVO.OWN", CrLfLines({"S0314     Pi day", "R0314     Call her"}) + kClosing, 2,
     "reads this reminder after the history lines and drops it"},
    {"SameTypeOutOfOrder", "KALVO.OWN", CrLfLines({"S0315     Ides", "S0314     Pi day"}) + kClosing, 2,
     "key \"S0314     \" sorts below line 1 \"S0315     \": the program lists it out of order"},
    {"NoClosingLines", "KALVO.OWN",
     CrLfLines({"!Own", "B03131950 Cousin born", "B03141950 Sister born", "B03151950 Twin born"}), 4,
     "line 4 \"B03151950 Twin born\" is never listed; line 3 \"B03141950 Sister born\" is not listed either when "
     "this file is read alone or ends last"},
    {"NoClosingLinesTwoEntries", "KALVO.OWN", CrLfLines({"!Own", "B03141950 Sister born", "B03151950 Twin born"}), 3,
     "line 3 \"B03151950 Twin born\" is never listed; line 2 \"B03141950 Sister born\" may not be listed either, "
     "when the other event file ends first"},
    {"NoClosingLinesTwoEntriesNoHeader", "KALVO.OWN", CrLfLines({"B03141950 Sister born", "B03151950 Twin born"}), 2,
     "line 1 \"B03141950 Sister born\" may not be listed either, when the other event file ends first"},
    {"OneClosingLine", "KALVO.OWN", CrLfLines({"B03131950 Cousin born", "B03141950 Sister born", "zzzzzzzzzz"}), 3,
     "line 2 \"B03141950 Sister born\" is not listed when this file is read alone or ends last"},
    {"BlankBesideDigit", "KALVO.OWN", CrLfLines({"B03 51950 Sister born"}) + kClosing, 1,
     "day \" 5\" is no wildcard: a blank or '?' beside a digit matches nothing (a single digit is written \"05\")"},
    {"DigitBesideBlank", "KALVO.OWN", CrLfLines({"B035 1950 Sister born"}) + kClosing, 1,
     "day \"5 \" is no wildcard: a blank or '?' beside a digit matches nothing (a single digit is written \"05\")"},
    {"BlankBesideMonthDigit", "KALVO.OWN", CrLfLines({"B 3141950 Sister born"}) + kClosing, 1,
     "month \" 3\" is no wildcard: a blank or '?' beside a digit matches nothing (a single digit is written \"03\")"},
    {"QuestionBesideDigit", "KALVO.OWN", CrLfLines({"R1?05     Call her"}) + kClosing, 1,
     "month \"1?\" is no wildcard"},
    {"Letters", "KALVO.OWN", CrLfLines({"R03ab     Call her"}) + kClosing, 1,
     "day \"ab\" is neither two digits nor a wildcard"},
    {"NoSuchMonth", "KALVO.OWN", CrLfLines({"S1301     Thirteenth"}) + kClosing, 1, "there is no month 13"},
    {"NoSuchDay", "KALVO.OWN", CrLfLines({"S0230     Leap"}) + kClosing, 1, "there is no day 30 in February"},
    {"BothWildcards", "KALVO.OWN", CrLfLines({"R????     Pay the rent"}) + kClosing, 1,
     "both the month and the day are wildcards"},
    {"Windows1252Text", "KALVO.OWN", CrLfLines({"!Own", "B01011950 Ada born", "B01021950 J\xFC" "rgen born"}) + kClosing, 3,
     "text that is not UTF-8 (1 line, this one first): a UTF-8 terminal shows those bytes as replacement "
     "characters; it reads like Windows-1252 (kalvo-db fix --from-encoding CP1252 converts it)"},
    {"Cp437Text", "KALVO.OWN", CrLfLines({"!Own", "S01011950 \x9A" "bergabe im M\x84" "rz", "S01021950 \x81" "ber"}) + kClosing,
     2, "text that is not UTF-8 (2 lines, this one first): a UTF-8 terminal shows those bytes as replacement "
        "characters; it reads like CP437 (DOS) (kalvo-db fix --from-encoding CP437 converts it)"},
    // As many bytes of each range: Windows-1252, which is the more common today.
    {"EvenlyMixedText", "KALVO.OWN", CrLfLines({"!Own", "S01011950 \x81" "ber \xE4" "rger"}) + kClosing, 2,
     "text that is not UTF-8 (1 line, this one first): a UTF-8 terminal shows those bytes as replacement "
     "characters; it reads like Windows-1252 (kalvo-db fix --from-encoding CP1252 converts it)"},
    {"WeekdayEveryDate", "KALVO.OWN", CrLfLines({"R        2Team meeting"}) + kClosing, 1,
     "weekday flag '2' with every month and every day: the line is never listed"},
    {"ContinuationDiffers", "KALVO.OWN",
     CrLfLines({"S12161874 The first tram ran;", "S12161875Cpassengers rode free"}) + kClosing, 2,
     "columns 1-9 \"S12161875\" differ from \"S12161874\" of line 1"},
    {"ContinuationFirst", "KALVO.OWN", CrLfLines({"!Own", "S12161874Cpassengers rode free"}) + kClosing, 2,
     "a continuation line with no entry before it"},
    {"OtherMonth", "KALVO.JAN", CrLfLines({"!January", "S0101     New year", "S0512     Spring"}) + kClosing, 3,
     "a line of May in KALVO.JAN: the program reads this file only for days of January, so the line is never "
     "listed (it belongs in KALVO.MAY"},
    {"HeaderAfterEvent", "KALVO.OWN", CrLfLines({"!Own", "S0101     New year", "!Late title"}) + kClosing, 3,
     "a '!' line after the first event line is no header: the program reads it as an event line, and it matches "
     "no date"},
    {"DatedHeaderAfterEvent", "KALVO.OWN", CrLfLines({"S0101     New year", "!0102     Listed"}) + kClosing, 2,
     "and lists it in whichever section is current on the days its columns 2-5 name"},
    {"LateHeaderOfEveryMonth", "KALVO.OWN", CrLfLines({"S0101     New year", "!0016     Listed"}) + kClosing, 2,
     "and lists it in whichever section is current on the days its columns 2-5 name"},
    {"LateHeaderOfNoDate", "KALVO.OWN", CrLfLines({"S0101     New year", "!  ??     Never"}) + kClosing, 2,
     "the program reads it as an event line, and it matches no date"},
    {"LateHeaderOfZerosForEveryDate", "KALVO.OWN", CrLfLines({"S0101     New year", "!  00     Never"}) + kClosing, 2,
     "the program reads it as an event line, and it matches no date"},
    {"LateHeaderOfTenCharacters", "KALVO.OWN", CrLfLines({"S0101     New year", "!0102     "}) + kClosing, 2,
     "and lists it in whichever section is current on the days its columns 2-5 name"},
    {"LateHeaderShorterThanTheKey", "KALVO.OWN", CrLfLines({"S0101     New year", "!0102"}) + kClosing, 2,
     "and lists it in whichever section is current on the days its columns 2-5 name"},
    {"CtrlZBeforeEnd", "KALVO.OWN", CrLfLines({"!Own", "S0101     New year"}) + kClosing + "\x1A" +
     CrLfLines({"S0102     Lost"}), 5, "a Ctrl-Z before the end of the file"},
    {"CtrlZInsideALine", "KALVO.OWN", CrLfLines({"!Own", "S0101     New year", "zzzzzzzzzz"}) + "zzzzzzzzzz\x1A" +
     CrLfLines({"S0102     Lost", "\xFC"}), 4, "a Ctrl-Z before the end of the file"},
    {"UnknownType", "KALVO.OWN", CrLfLines({"b03141950 Sister born"}) + kClosing, 1,
     "unknown type character \"b\": the program prints the line in whichever section is current (did you mean 'B'?)"},
    {"ShortLine", "KALVO.OWN", CrLfLines({"S0101     New year", "S0101"}) + kClosing, 2,
     "a line of 5 characters, shorter than the ten key columns"},
};

class BadFile : public ::testing::TestWithParam<BadFileCase> {};

// A second finding fails the test as surely as a missing one, so each row also shows that its
// subject does not set off related warnings.
TEST_P(BadFile, GivesItsOneFindingAtItsLine) {
  const BadFileCase& c = GetParam();
  TempDir dir;
  std::string path = dir / c.FileName;
  WriteFileBytes(path, c.Bytes);
  testing::ToolRun run = RunTool({"check", path});
  EXPECT_EQ(1, run.Status) << run.Out << run.Err;
  std::vector<std::string> warnings = LinesWith(run.Out, ": warning: ");
  // Fatal, because the lines below read warnings[0], which does not exist in an empty vector.
  ASSERT_EQ(1u, warnings.size()) << run.Out;
  std::string where = path + ":" + std::to_string(c.Line) + ": warning: ";
  // Compares the start of the line, not just a part of it, so path, line number and severity must
  // all match.
  EXPECT_EQ(where, warnings[0].substr(0, where.size())) << warnings[0];
  EXPECT_NE(std::string::npos, warnings[0].find(c.Says)) << warnings[0];
  EXPECT_NE(std::string::npos, run.Out.find("1 file checked, 1 finding in 1")) << run.Out;
}

// Without the name function the cases would be numbered; with it one can be run alone, as
// Findings/BadFile.GivesItsOneFindingAtItsLine/LfOnly.
INSTANTIATE_TEST_SUITE_P(Findings, BadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

// Whatever bytes the file holds, the report is UTF-8: a byte that is no part of UTF-8 shows as \xNN.
TEST(Check, TheReportIsUtf8WhateverTheFileHolds) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  // Two lines hold broken sequences: EF is followed by '!' and C3 by the line end. The third holds
  // a whole one, C3 BC, and a key that sorts below S0101, so its key is quoted in a finding.
  WriteFileBytes(path, CrLfLines({"\xEF!Own", "S0101     \xC3", "S0100     J\xC3\xBC" "rgen"}) + kClosing);
  testing::ToolRun run = RunTool({"check", path});
  EXPECT_EQ(1, run.Status);
  EXPECT_TRUE(IsValidUtf8(run.Out)) << run.Out;
  EXPECT_NE(std::string::npos, run.Out.find("\\xEF!Own")) << run.Out;
  EXPECT_NE(std::string::npos, run.Out.find("key \"S0100     \" sorts below line 2")) << run.Out;
}

// A byte order mark makes the header line an event line: the mark is told first, then what the
// program makes of the line.
TEST(Check, TellsAByteOrderMarkFirst) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  WriteFileBytes(path, "\xEF\xBB\xBF" + CrLfLines({"!Own", "S0101     A"}) + kClosing);
  std::vector<std::string> warnings = LinesWith(RunTool({"check", path}).Out, ": warning: ");
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(path + ":1: warning: a byte order mark (EF BB BF) before the first line: the program reads it as three "
                   "characters of that line, so a header line is no header and an entry's columns are off by three "
                   "(kalvo-db fix drops it)",
            warnings[0]);
}

TEST(Check, CleanFilesGiveStatusZeroAndTheSummary) {
  TempDir dir;
  WriteFileBytes(dir / "KALVO.DEC",
                 CrLfLines({"!December", "B12161901 Founder born", "R12      2Team meeting", "R??16     Rent",
                            "S12161874 The first tram ran;", "S12161874Cpassengers rode free", "S121619   Tower"}) +
                     kClosing);
  WriteFileBytes(dir / "KALVO.OWN", "");  // an empty personal file loses nothing
  testing::ToolRun run = RunTool({"check", dir / "KALVO.DEC", dir / "KALVO.OWN"});
  EXPECT_EQ(0, run.Status) << run.Out;
  EXPECT_EQ("kalvo-db check: 2 files checked, no findings\n", run.Out);
}

// Files that lose nothing, however little they hold.
struct CleanFileCase {
  const char* Name;
  std::string Bytes;
  friend void PrintTo(const CleanFileCase& c, std::ostream* os) { *os << c.Name; }
};

// A file without entries has none to lose, so missing closing lines are no finding there. The
// UTF-8 row holds U+00FF, U+0800, U+D7FF and U+10FFFF: after E0 the second byte starts at A0,
// after ED it ends at 9F, and after F4 at 8F.
const CleanFileCase kCleanFiles[] = {
    {"OnlyHeadersAndClosingLines", CrLfLines({"!Own", "!Second title"}) + kClosing},
    {"OnlyHeaders", CrLfLines({"!Own"})},
    {"OnlyClosingLines", kClosing},
    // The first and last of the bytes that may follow each kind of lead byte.
    {"Utf8AtTheEdgesOfItsRanges", CrLfLines({"!Own", "S0101     \xC3\xBF \xE0\xA0\x80 \xED\x9F\xBF \xF4\x8F\xBF\xBF"}) + kClosing},
};

class CleanFile : public ::testing::TestWithParam<CleanFileCase> {};

TEST_P(CleanFile, HasNoFindings) {
  TempDir dir;
  WriteFileBytes(dir / "KALVO.OWN", GetParam().Bytes);
  testing::ToolRun run = RunTool({"check", dir / "KALVO.OWN"});
  EXPECT_EQ(0, run.Status) << run.Out;
  EXPECT_EQ("kalvo-db check: 1 file checked, no findings\n", run.Out);
}

INSTANTIATE_TEST_SUITE_P(Files, CleanFile, ::testing::ValuesIn(kCleanFiles),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Check, AFileThatCannotBeReadGivesStatusTwoAndTheOthersAreStillChecked) {
  TempDir dir;
  WriteFileBytes(dir / "KALVO.OWN", CrLfLines({"R1?05     Call her"}) + kClosing);
  // The two unreadable paths come first, so a finding for KALVO.OWN shows that the run went on
  // after them.
  testing::ToolRun run = RunTool({"check", dir / "KALVO.MISSING", dir.Path, dir / "KALVO.OWN"});
  // A file not read outranks findings: KALVO.OWN alone would give 1.
  EXPECT_EQ(2, run.Status);
  EXPECT_NE(std::string::npos, run.Err.find("cannot read " + dir / "KALVO.MISSING" + ": No such file"));
  EXPECT_NE(std::string::npos, run.Err.find("cannot read " + dir.Path + ": Is a directory"));
  EXPECT_EQ(1u, LinesWith(run.Out, ": warning: ").size());
  EXPECT_NE(std::string::npos, run.Out.find("2 files not read"));
}

TEST(Check, FindingsOfOneFileComeInLineOrder) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  WriteFileBytes(path, CrLfLines({"S0315     Ides", "A0314     Odd", "S0316     Later"}));
  std::vector<std::string> warnings = LinesWith(RunTool({"check", path}).Out, ": warning: ");
  ASSERT_EQ(3u, warnings.size());
  EXPECT_EQ(0u, warnings[0].find(path + ":2: warning: key"));
  EXPECT_EQ(0u, warnings[1].find(path + ":2: warning: unknown type"));
  EXPECT_EQ(0u, warnings[2].find(path + ":3: warning: the file does not end"));
}

// The program's line buffer keeps what a longer line left past a short line's end, and so does
// the check: an empty line after a sorted line takes that line's key and is in order.
TEST(Check, ShortLinesAreKeyedByWhatTheLineBeforeLeft) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  // The empty line writes nothing over the first ten characters, so S0315 stays as its key. Equal
  // keys are in order and S0316 sorts above, which leaves the length as the only finding.
  WriteFileBytes(path, CrLfLines({"S0315     Ides", "", "S0316     Later"}) + kClosing);
  std::vector<events::LineBuffer> lines;
  ASSERT_EQ(0, ReadAsProgram(path, lines));
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(0, lines[1].Length);
  // Reads ten characters from the buffer although Length is 0; what stands past the length is the
  // point of the test.
  EXPECT_EQ("S0315     ", std::string(lines[1].Chars.data(), 10));
  std::vector<std::string> warnings = LinesWith(RunTool({"check", path}).Out, ": warning: ");
  ASSERT_EQ(1u, warnings.size());
  EXPECT_NE(std::string::npos, warnings[0].find(":2: warning: a line of 0 characters"));
}

}  // namespace
}  // namespace kalvo::db

namespace kalvo::db {
namespace {

TEST(Check, ADoubleDashEndsTheOptions) {
  // Both runs end with status 2, so only the message tells them apart: before the double dash -odd
  // is an unknown option, after it a file name that does not exist.
  testing::ToolRun option = RunTool({"check", "-odd"});
  EXPECT_EQ(2, option.Status);
  EXPECT_NE(std::string::npos, option.Err.find("unknown option '-odd'")) << option.Err;
  testing::ToolRun name = RunTool({"check", "--", "-odd"});
  EXPECT_EQ(2, name.Status);
  EXPECT_NE(std::string::npos, name.Err.find("cannot read -odd: No such file")) << name.Err;
}

}  // namespace
}  // namespace kalvo::db

namespace kalvo::db {
namespace {

// The text layer keeps 79 characters of a name: a longer path is read from its bytes by the same
// rules, and gives the same findings.
TEST(Check, APathTooLongForTheTextLayerGivesTheSameFindings) {
  TempDir dir;
  // 60 + 1 + 60 + 10 characters come to 131, over the 79 even before the scratch directory is
  // counted.
  std::string deep = dir / (std::string(60, 'd') + "/" + std::string(60, 'e') + "/KALVO.OWN");
  // If this path fitted, both runs would take the same route and the comparison would prove
  // nothing.
  ASSERT_FALSE(FitsStreamName(deep));
  std::string bytes = CrLfLines({"S0315     Ides", "", "S0314     Pi day", "R1?05     Call her"});
  WriteFileBytes(deep, bytes);
  WriteFileBytes(dir / "KALVO.OWN", bytes);
  testing::ToolRun near = RunTool({"check", dir / "KALVO.OWN"});
  testing::ToolRun far = RunTool({"check", deep});
  EXPECT_EQ(1, far.Status);
  std::vector<std::string> near_warnings = LinesWith(near.Out, ": warning: ");
  std::vector<std::string> far_warnings = LinesWith(far.Out, ": warning: ");
  ASSERT_EQ(5u, far_warnings.size()) << far.Out;
  ASSERT_EQ(near_warnings.size(), far_warnings.size());
  for (std::size_t i = 0; i < far_warnings.size(); ++i) {
    // The paths differ, so only the text from the colon after the file name is compared. The
    // search starts past the directory: /KALVO.OWN has 10 characters, so deep.size() - 10 is its
    // slash.
    EXPECT_EQ(near_warnings[i].substr(near_warnings[i].find(':', dir.Path.size())),
              far_warnings[i].substr(far_warnings[i].find(':', deep.size() - 10)));
  }
}

}  // namespace
}  // namespace kalvo::db
