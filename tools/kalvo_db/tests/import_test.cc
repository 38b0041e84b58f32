/*
 * Runs the import command as a user would, on calendar files written into a scratch directory, and
 * compares the KALVO month files, the exit status and the printed lines with what is expected.
 * RunTool gives back status, output and errors; BackToCalendar turns month files into calendar
 * text again for the round trip. Tables of cases feed three parameterised tests: lines that
 * import, lines left out with a reason, and wrong calls. The statuses told apart are 0 for a full
 * import, 1 when some line could not be read and 2 for a call that cannot run.
 */
#include "formats/calendar_import.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "entries/event_lines.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace kalvo::db {
namespace {

using kalvo::testing::CrLfLines;
using kalvo::testing::PathExists;
using kalvo::testing::ReadFileBytes;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;
using testing::LinesWith;
using testing::RunTool;

using testing::kClosing;

// A calendar file laid out as the Debian package ships them.
const std::string kSample =
    "/*\n"
    " * A sample of history\n"
    " */\n"
    "\n"
    "#ifndef _calendar_sample_\n"
    "#define\t_calendar_sample_\n"
    "\n"
    "LANG=C\n"
    "01/01\tAnniversary of the Triumph of the Revolution in Cuba\n"
    "01/01\tFirst Rose Bowl; Michigan 49 - Stanford 0, 1902\n"
    "01/02\tCanada and the United States agree on a plan to preserve\n"
    "\tNiagara Falls, 1929\n"
    "Jan 04\tQuadrantid meteor shower (look north)\n"
    "01/28\tSpace Shuttle Challenger (51-L) explodes 74 seconds after liftoff\n"
    "\tkilling Scobee, Smith, McNair, Resnick, Jarvis, Onizuka and McAuliffe,\n"
    "\t1986\n"
    "2/12\tAbraham Lincoln born in Hardin County, Kentucky, 1809\n"
    "03 Mar\tA date written day first\n"
    "Dec 25  Christmas /* a comment to the end */\n"
    "#endif /* !_calendar_sample_ */\n";

// The calendar form of what a directory's month files hold: each entry on its lines, the year
// written back after its last one.
std::string BackToCalendar(const std::string& dir) {
  std::string text, entry, year;
  // Closes the entry gathered so far. It does nothing while entry is empty, so the first call,
  // before any line was read, adds no stray newline. The year goes after the last line of the
  // text, so "killing Scobee, ... McAuliffe" with 1986 comes back as one line ending in ", 1986",
  // though the sample had the year on a line of its own.
  auto finish = [&] {
    if (!entry.empty()) text += entry + (year.empty() ? "" : ", " + year) + "\n";
    entry.clear();
  };
  // Calendar order, not the directory's own order, so that the result can be compared as one
  // string. Months without a file are passed over.
  for (const char* month : {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"}) {
    std::string name = dir + "/KALVO." + month;
    if (!PathExists(name)) continue;
    std::string bytes = ReadFileBytes(name);
    for (std::string_view view : PartsOf(SplitRawLines(bytes)).Events) {
      std::string line(view);
      // Fixed columns: type at 0, month at 1, day at 3, four characters of year at 5, the
      // continuation mark at 9 and the text from 10. "S01021929CNiagara Falls" therefore joins the
      // entry before it as a line that opens with a tab. The year is not taken again here; the
      // entry's first line has set it.
      if (line[9] == 'C') {
        entry += "\n\t" + line.substr(10);
        continue;
      }
      // A line without the mark starts a new entry, so the one before must be written out first,
      // while year still holds its value.
      finish();
      entry = line.substr(1, 2) + "/" + line.substr(3, 2) + "\t" + line.substr(10);
      // Four blanks stand for no year, and finish() then leaves out the comma as well.
      year = line.substr(5, 4) == "    " ? "" : line.substr(5, 4);
    }
  }
  // No further line follows the last entry to close it, so without this call it would be lost.
  finish();
  return text;
}

TEST(Import, RoundTripsASampleOfTheCalendarFormat) {
  TempDir dir;
  WriteFileBytes(dir / "calendar.sample", kSample);
  // The directory has to exist before the run, since import refuses a missing one. Keeping it
  // apart from the sample also lets the count of files below see nothing but what import wrote.
  std::filesystem::create_directory(dir / "db");
  testing::ToolRun run = RunTool({"import", dir / "calendar.sample", "--into", dir / "db"});
  EXPECT_EQ(0, run.Status) << run.Out << run.Err;
  EXPECT_NE(std::string::npos, run.Out.find("calendar.sample: 8 entries read; skipped 3 comment lines, 3 # lines, "
                                            "1 LANG= line and 2 blank lines; 0 lines not read"))
      << run.Out;
  // The dates come back in one form, MM/DD, whatever the sample used: "2/12" as 02/12, "Jan 04" as
  // 01/04 and "03 Mar" as 03/03. The comment after Christmas is gone, with the blank before it.
  EXPECT_EQ("01/01\tAnniversary of the Triumph of the Revolution in Cuba\n"
            "01/01\tFirst Rose Bowl; Michigan 49 - Stanford 0, 1902\n"
            "01/02\tCanada and the United States agree on a plan to preserve\n"
            "\tNiagara Falls, 1929\n"
            "01/04\tQuadrantid meteor shower (look north)\n"
            "01/28\tSpace Shuttle Challenger (51-L) explodes 74 seconds after liftoff\n"
            "\tkilling Scobee, Smith, McNair, Resnick, Jarvis, Onizuka and McAuliffe, 1986\n"
            "02/12\tAbraham Lincoln born in Hardin County, Kentucky, 1809\n"
            "03/03\tA date written day first\n"
            "12/25\tChristmas\n",
            BackToCalendar(dir / "db"));
  EXPECT_EQ(CrLfLines({"!Events in history for January", "S0101     Anniversary of the Triumph of the Revolution in Cuba",
                       "S01011902 First Rose Bowl; Michigan 49 - Stanford 0",
                       "S01021929 Canada and the United States agree on a plan to preserve",
                       "S01021929CNiagara Falls", "S0104     Quadrantid meteor shower (look north)",
                       "S01281986 Space Shuttle Challenger (51-L) explodes 74 seconds after liftoff",
                       "S01281986Ckilling Scobee, Smith, McNair, Resnick, Jarvis, Onizuka and McAuliffe"}) +
                kClosing,
            ReadFileBytes(dir / "db/KALVO.JAN"));
  // One file for each month that has an entry: January, February, March and December. Empty months
  // get none, and new files leave no .bak beside them.
  EXPECT_EQ(4u, std::distance(std::filesystem::directory_iterator(dir / "db"), {}));
  // What import writes must also satisfy the tool's own check command.
  testing::ToolRun check = RunTool({"check", dir / "db/KALVO.JAN", dir / "db/KALVO.FEB", dir / "db/KALVO.MAR",
                                    dir / "db/KALVO.DEC"});
  EXPECT_EQ(0, check.Status) << check.Out;
}

// auto is the default: a birthday file lands under the birthdays without a word about it.
TEST(Import, TypeAutoMakesABirthOfALineThatSaysBorn) {
  TempDir dir;
  WriteFileBytes(dir / "calendar.sample", "02/12\tAbraham Lincoln born in Hardin County, 1809\n"
                                          "02/12\tNewborns counted\n02/12\tA ship BORN\n02/12\tBob\n");
  testing::ToolRun run = RunTool({"import", dir / "calendar.sample", "--into", dir.Path});
  EXPECT_EQ(0, run.Status) << run.Err;
  // Within one day the B lines stand before the S lines, and the one without a year before 1809.
  // "Newborns" and "Bob" keep the order of the calendar file, so the text itself is not sorted.
  EXPECT_EQ(CrLfLines({"!Events in history for February", "B0212     A ship BORN",
                       "B02121809 Abraham Lincoln born in Hardin County", "S0212     Newborns counted",
                       "S0212     Bob"}) +
                kClosing,
            ReadFileBytes(dir / "KALVO.FEB"));
}

// Calendar lines and the lines of the month file that import makes of them.
struct ImportCase {
  const char* Name;
  std::string Calendar;
  const char* Type;  // the --type word
  std::string MonthFile;
  // Compared with the whole rest of the file, so an extra line fails the case too.
  std::vector<std::string> Lines;  // after the header line
  int Status = 0;                  // 1 when a line could not be read
  friend void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.Name; }
};

// A year is taken from the end of an entry's last line only. "First line,\n\t1925" gives one line
// dated 1925, as the second line held nothing else and the comma goes too; "First line,
// 1900\n\tsecond line" keeps 1900 as text. "1959" alone stays as text, since the entry would
// otherwise have none. With auto, "born" counts as a whole word on any line of the entry, and then
// every line of that entry gets the type B.
const ImportCase kImports[] = {
    {"MonthNameSlashDay", "Feb/12\tA date with a slash\n", "S", "KALVO.FEB", {"S0212     A date with a slash"}},
    // "/*/" opens a comment: its "*/" is the opening's own star.
    {"CommentOpenedBySlashStarSlash", "/*/ a comment\n01/05\tInside it\n*/\n01/06\tAfter it\n", "S", "KALVO.JAN",
     {"S0106     After it"}},
    {"YearOfTheLastLineOnly", "01/03\tFirst line, 1900\n\tsecond line\n", "S", "KALVO.JAN",
     {"S0103     First line, 1900", "S0103    Csecond line"}},
    {"YearAloneOnTheSecondLine", "01/03\tFirst line,\n\t1925\n", "S", "KALVO.JAN", {"S01031925 First line"}},
    {"BornOpensTheText", "01/07\tBorn in Ulm: a physicist\n", "auto", "KALVO.JAN", {"B0107     Born in Ulm: a physicist"}},
    {"BurnIsNoBorn", "01/07\tThe barn of Ulm burns\n", "auto", "KALVO.JAN", {"S0107     The barn of Ulm burns"}},
    {"BornOnAContinuationLine", "01/07\tA physicist,\n\tborn in Ulm\n", "auto", "KALVO.JAN",
     {"B0107     A physicist,", "B0107    Cborn in Ulm"}},
    {"FiveDigitsAloneAreNoYear", "01/03\tFirst line,\n\t19591\n", "S", "KALVO.JAN",
     {"S0103     First line,", "S0103    C19591"}},
    {"YearAloneIsTheText", "01/01\t1959\n", "S", "KALVO.JAN", {"S0101     1959"}},
    {"SeptemberHasItsLeadingZero", "09/05\tA day of September\n", "S", "KALVO.SEP", {"S0905     A day of September"}},
    {"MonthWithoutADay", "01/\tNo day\n01/05\tFifth\n", "S", "KALVO.JAN", {"S0105     Fifth"}, 1},
    {"BornAsThePartOfAWord", "01/07\tBornholm ferry and stubborn mules\n", "auto", "KALVO.JAN",
     {"S0107     Bornholm ferry and stubborn mules"}},
};

class ImportLine : public ::testing::TestWithParam<ImportCase> {};

TEST_P(ImportLine, GivesTheseLines) {
  const ImportCase& c = GetParam();
  TempDir dir;
  WriteFileBytes(dir / "calendar.case", c.Calendar);
  testing::ToolRun run = RunTool({"import", "--type", c.Type, dir / "calendar.case", "--into", dir.Path});
  EXPECT_EQ(c.Status, run.Status) << run.Out << run.Err;
  std::string bytes = ReadFileBytes(dir / c.MonthFile);
  // Must stop the test here: with npos, the + 2 below would wrap round to 1 and compare the wrong
  // part of the file.
  ASSERT_NE(std::string::npos, bytes.find("\r\n")) << c.MonthFile;
  std::string lines;
  for (const std::string& line : c.Lines) lines += line + "\r\n";
  EXPECT_EQ(lines + kClosing, bytes.substr(bytes.find("\r\n") + 2));
}

INSTANTIATE_TEST_SUITE_P(Calendars, ImportLine, ::testing::ValuesIn(kImports),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each of the first eight lines fails for a reason of its own, and the good line comes last, so it
// is imported only if reading goes on after every failure.
TEST(Import, ReportsTheLinesItCannotReadAndImportsTheRest) {
  TempDir dir;
  WriteFileBytes(dir / "calendar.odd", "Easter-2\tGood Friday\n"
                                       "Apr/SunFirst\tDaylight Savings Time ends\n"
                                       "\tand goes on\n"
                                       "01/01*\tMovable\n"
                                       "13/01\tNo such month\n"
                                       "02/30\tNo such day\n"
                                       "mei/01\tDag van de Arbeid\n"
                                       "05/02\tA Ctrl-Z \x1A in the text\n"
                                       "05/01\tMay Day\n");
  // The --into=DIR form, where the other tests pass the directory as a separate argument.
  testing::ToolRun run = RunTool({"import", dir / "calendar.odd", "--into=" + dir.Path});
  EXPECT_EQ(1, run.Status);
  std::vector<std::string> warnings = LinesWith(run.Err, ": warning: cannot read this line");
  // Guards the fixed indexes below, which reach up to 7.
  ASSERT_EQ(8u, warnings.size()) << run.Err;
  const int lines[] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (std::size_t i = 0; i < warnings.size(); ++i) {
    // Position 0, so a warning opens with the file and line, counted from 1.
    EXPECT_EQ(0u, warnings[i].find(dir / "calendar.odd:" + std::to_string(lines[i]) + ": warning:")) << warnings[i];
  }
  // A continuation has no date of its own, so when its first line fails it is reported as well and
  // does not attach itself to another entry.
  EXPECT_NE(std::string::npos, warnings[2].find("goes on with a line that could not be read"));
  EXPECT_NE(std::string::npos, warnings[3].find("no '*', weekdays or movable feasts"));
  EXPECT_NE(std::string::npos, warnings[4].find("there is no month 13"));
  EXPECT_NE(std::string::npos, warnings[5].find("there is no day 30 in February"));
  EXPECT_NE(std::string::npos, warnings[6].find("no date at the start"));
  EXPECT_NE(std::string::npos, warnings[7].find("holds the control character 1Ah"));
  EXPECT_EQ(CrLfLines({"!Events in history for May", "S0501     May Day"}) + kClosing, ReadFileBytes(dir / "KALVO.MAY"));
  // The only April entry was refused, and a month with nothing to add gets no file.
  EXPECT_FALSE(PathExists(dir / "KALVO.APR"));
}

// A calendar line that is left out, and the reason its warning gives.
struct UnreadCase {
  const char* Name;
  std::string Calendar;
  const char* Reason;
  friend void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.Name; }
};

const UnreadCase kUnread[] = {
    {"LeapDayOfACommonYear", "02/29\tA leap day, 1900\n", "there is no 29 February in 1900"},
    {"LeapDayOfACommonYearOnItsLastLine", "02/29\tA leap day,\n\t1900\n", "there is no 29 February in 1900"},
    {"DayZero", "01/00\tNo day\n", "there is no day 00 in January"},
    {"MonthZero", "00/05\tNo month\n", "there is no month 00"},
    {"DayZeroAfterAMonthName", "Jan 00\tNo day\n", "there is no day 00 in January"},
    {"C1Control", "01/05\tA \xC2\x9B" "2J clear\n", "holds the control character \\u009B"},
    {"DirectionOverride", "01/05\tA \xE2\x80\xAE" "txet\n", "holds the control character \\u202E"},
    {"Latin1ControlByte", "01/05\tJ\xFCrgen \x9B" "2J\n", "holds the control character \\x9B"},
};

class UnreadCalendarLine : public ::testing::TestWithParam<UnreadCase> {};

TEST_P(UnreadCalendarLine, IsLeftOutWithItsReason) {
  TempDir dir;
  // The readable line shows that the rest is still imported, and gives January a file to compare.
  WriteFileBytes(dir / "calendar.case", GetParam().Calendar + "01/06\tThe next day\n");
  testing::ToolRun run = RunTool({"import", dir / "calendar.case", "--into", dir.Path});
  EXPECT_EQ(1, run.Status) << run.Out << run.Err;
  EXPECT_EQ(std::vector<std::string>{dir / "calendar.case:1: warning: cannot read this line (" + GetParam().Reason +
                                     "); it is not imported"},
            LinesWith(run.Err, "warning:"));
  EXPECT_EQ(std::vector<std::string>{}, LinesWith(run.Out, "warning:"));  // results only
  EXPECT_EQ(CrLfLines({"!Events in history for January", "S0106     The next day"}) + kClosing,
            ReadFileBytes(dir / "KALVO.JAN"));
}

INSTANTIATE_TEST_SUITE_P(Calendars, UnreadCalendarLine, ::testing::ValuesIn(kUnread),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Import, MergesIntoAnExistingFileAndAddsNothingTheSecondTime) {
  TempDir dir;
  std::string month = dir / "KALVO.JAN";
  // Plain \n line ends, no closing bytes and a header of the user's own. The merge below keeps the
  // header but writes the whole file with CR LF and the closing.
  std::string before = "!My January\nS01011959 Castro expels Cuban President Batista\nS0105     Twelfth night\n";
  WriteFileBytes(month, before);
  WriteFileBytes(dir / "calendar.sample", "01/01\tCastro expels Cuban President Batista, 1959\n"
                                          "01/03\tBenito Mussolini announces he is taking dictatorial powers\n"
                                          "\tover Italy, 1925\n");
  testing::ToolRun first = RunTool({"import", dir / "calendar.sample", "--into", dir.Path});
  EXPECT_EQ(0, first.Status) << first.Err;
  // The two-line entry counts as one entry and two lines; the other is recognised although its
  // year is written in the calendar's way, after the text.
  EXPECT_NE(std::string::npos, first.Out.find("KALVO.JAN: added 1 entry (2 lines), 1 entry already there")) << first.Out;
  std::string merged = CrLfLines({"!My January", "S01011959 Castro expels Cuban President Batista",
                                  "S01031925 Benito Mussolini announces he is taking dictatorial powers",
                                  "S01031925Cover Italy", "S0105     Twelfth night"}) +
                       kClosing;
  EXPECT_EQ(merged, ReadFileBytes(month));
  EXPECT_EQ(before, ReadFileBytes(month + ".bak"));

  testing::ToolRun second = RunTool({"import", dir / "calendar.sample", "--into", dir.Path});
  EXPECT_EQ(0, second.Status);
  EXPECT_NE(std::string::npos, second.Out.find("added 0 entries (0 lines), 2 entries already there; left as it is"))
      << second.Out;
  EXPECT_EQ(merged, ReadFileBytes(month));
  // The backup still holds the bytes from before the first run. Had the second run saved again,
  // the merged file would have replaced them.
  EXPECT_EQ(before, ReadFileBytes(month + ".bak"));
}

// Of three entries read, one is added and two count as already there: the first matches a B line
// although import would make it S, so the type plays no part in the comparison, and the second
// "Twice" matches the first one, added in the same run.
TEST(Import, AnEntryThereUnderAnotherTypeOrTwiceInTheFileIsAddedOnce) {
  TempDir dir;
  std::string before = CrLfLines({"!January", "B01011959 Castro expels Batista"}) + kClosing;
  WriteFileBytes(dir / "KALVO.JAN", before);
  WriteFileBytes(dir / "calendar.sample", "01/01\tCastro expels Batista, 1959\n01/02\tTwice\n01/02\tTwice\n");
  testing::ToolRun run = RunTool({"import", dir / "calendar.sample", "--into", dir.Path});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_NE(std::string::npos, run.Out.find(dir / "KALVO.JAN" + ": added 1 entry (1 line), 2 entries already there; "
                                            "the old file is " + dir / "KALVO.JAN" + ".bak\n"))
      << run.Out;
  EXPECT_EQ(CrLfLines({"!January", "B01011959 Castro expels Batista", "S0102     Twice"}) + kClosing,
            ReadFileBytes(dir / "KALVO.JAN"));
}

TEST(Import, DryRunWritesNothing) {
  TempDir dir;
  WriteFileBytes(dir / "calendar.sample", "01/01\tNew year\n");
  testing::ToolRun run = RunTool({"import", "--dry-run", dir / "calendar.sample", "--into", dir.Path});
  EXPECT_EQ(0, run.Status);
  EXPECT_NE(std::string::npos, run.Out.find("KALVO.JAN: would add 1 entry (1 line); would create it")) << run.Out;
  EXPECT_FALSE(PathExists(dir / "KALVO.JAN"));
}

// Ways to call import wrongly, and what it says.
struct BadImportCase {
  const char* Name;
  std::vector<std::string> Args;  // "@" stands for the scratch directory
  const char* Says;
  friend void PrintTo(const BadImportCase& c, std::ostream* os) { *os << c.Name; }
};

// The two "is no directory" rows differ in what the path is: an existing file in one, nothing at
// all in the other. Import does not create the directory in either case.
const BadImportCase kBadImports[] = {
    {"NoInto", {"@/calendar.sample"}, "import needs --into DIR"},
    {"IntoWithoutDir", {"@/calendar.sample", "--into"}, "--into needs a DIR"},
    {"IntoNoDirectory", {"@/calendar.sample", "--into", "@/calendar.sample"}, "is no directory"},
    {"IntoMissing", {"@/calendar.sample", "--into", "@/nowhere"}, "is no directory"},
    {"BadType", {"@/calendar.sample", "--into", "@", "--type", "X"}, "--type must be S, B, R, auto, vcard or ics"},
    {"NoFile", {"--into", "@"}, "import needs at least one FILE"},
    {"MissingFile", {"@/calendar.missing", "--into", "@"}, "cannot read @/calendar.missing: No such file"},
};

class BadImport : public ::testing::TestWithParam<BadImportCase> {};

TEST_P(BadImport, IsAnErrorAndWritesNoMonthFile) {
  const BadImportCase& c = GetParam();
  TempDir dir;
  // A readable January entry, so that a run which went ahead in spite of the error would leave the
  // KALVO.JAN that the last check looks for.
  WriteFileBytes(dir / "calendar.sample", "01/01\tNew year\n");
  // Used for the expected message as well as for the arguments, since the one for a missing file
  // quotes its path.
  auto expand = [&](std::string text) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.Path);
    return text;
  };
  std::vector<std::string> args = {"import"};
  for (const std::string& arg : c.Args) args.push_back(expand(arg));
  testing::ToolRun run = RunTool(args);
  EXPECT_EQ(2, run.Status);
  EXPECT_NE(std::string::npos, run.Err.find(expand(c.Says))) << run.Err;
  EXPECT_FALSE(PathExists(dir / "KALVO.JAN"));
}

INSTANTIATE_TEST_SUITE_P(Arguments, BadImport, ::testing::ValuesIn(kBadImports),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::db
