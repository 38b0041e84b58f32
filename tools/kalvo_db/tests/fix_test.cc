/*
 * Runs the fix command on scratch files and checks the bytes it leaves, its report, its exit
 * status and the backup. The canonical form has the '!' header lines first, entries in stable key
 * order with continuations under their entry, CR LF line ends, two closing lines and at most one
 * final Ctrl-Z. A changed file leaves its old bytes in .bak, while a dry run, a refusal or a
 * failed write leaves the file as it was. Status 0 means success, 1 content that fix refuses, and
 * 2 a wrong option or a file that cannot be read or written.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "entries/event_lines.h"
#include "text/utf8.h"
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

// A file out of shape and the bytes fix must make of it.
struct FixCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* Name;
  std::string Before;
  std::string After;
  const char* Says;  // a part of what fix reports
  friend void PrintTo(const FixCase& c, std::ostream* os) { *os << c.Name; }
};

// Most cases break one rule, so that the reported part can be tied to it. In
// UnsortedStableOnEqualKeys the report counts 2 lines because B0101 and S0314 change places while
// Second and First stay where they are, in file order and not by their texts.
// OverLongLineKeptWhole has a line of 310 bytes: without a conversion fix neither splits it nor
// trims trailing blanks and tabs. In TrailingCtrlZKept the closing lines go in before the Ctrl-Z,
// which stays the last byte.
const FixCase kFixCases[] = {
    {"LfOnlyLineEnds", "!Own\nB03141950 Sister born\nzzzzzzzzzz\nzzzzzzzzzz\n",
     CrLfLines({"!Own", "B03141950 Sister born"}) + kClosing, "4 line ends to CR LF"},
    {"UnsortedStableOnEqualKeys",
     CrLfLines({"!Own", "!Second header", "S0314     Pi day", "B03141950 Second", "B03141950 First", "B0101     A"}) +
         kClosing,
     CrLfLines({"!Own", "!Second header", "B0101     A", "B03141950 Second", "B03141950 First", "S0314     Pi day"}) +
         kClosing,
     "2 lines into key order"},
    {"NoClosingLinesNoLastLineEnd", "B03141950 Sister born\r\nB03151950 Twin born",
     CrLfLines({"B03141950 Sister born", "B03151950 Twin born"}) + kClosing, "2 closing lines added"},
    {"OneClosingLine", CrLfLines({"B03141950 Sister born", "zzzzzzzzzz"}),
     CrLfLines({"B03141950 Sister born"}) + kClosing, "1 closing line added"},
    {"EntriesAfterTheClosingLines", CrLfLines({"B03141950 Sister born"}) + kClosing + CrLfLines({"B01011990 Late"}),
     CrLfLines({"B01011990 Late", "B03141950 Sister born"}) + kClosing, "the closing lines moved to the end"},
    {"ExtraClosingLines", CrLfLines({"B03141950 Sister born"}) + kClosing + kClosing,
     CrLfLines({"B03141950 Sister born"}) + kClosing, "2 extra closing lines dropped"},
    // Sorted line by line, the 1874 continuation would land under the entry added after it.
    {"ContinuationStaysWithItsEntry",
     CrLfLines({"S12161874 The first tram ran;", "S12161874Cpassengers rode free", "S12161874 A later entry",
                "S12161760 Fire"}) +
         kClosing,
     CrLfLines({"S12161760 Fire", "S12161874 The first tram ran;", "S12161874Cpassengers rode free",
                "S12161874 A later entry"}) +
         kClosing,
     "into key order"},
    // Sorted by its key, a '!' line among the events would come first and become a header line.
    {"LateMarkLineIsNoHeader", CrLfLines({"!Own", "S0102     B", "!0102     Late", "S0101     A"}) + kClosing,
     CrLfLines({"!Own", "S0101     A", "S0102     B", "!0102     Late"}) + kClosing, "into key order"},
    {"OverLongLineKeptWhole", CrLfLines({"S0102     " + std::string(300, 'y'), "S0101  x  \t  "}),
     CrLfLines({"S0101  x  \t  ", "S0102     " + std::string(300, 'y')}) + kClosing, "into key order"},
    {"TrailingCtrlZKept", "S0102     B\r\nS0101     A\r\n\x1A",
     CrLfLines({"S0101     A", "S0102     B"}) + kClosing + "\x1A", "into key order"},
    {"LoneCrLineEnds", "S0101     A\rS0102     B\r" + kClosing, CrLfLines({"S0101     A", "S0102     B"}) + kClosing,
     "2 line ends to CR LF"},
    {"EmptyFile", "", kClosing, "2 closing lines added"},
};

class FixFile : public ::testing::TestWithParam<FixCase> {};

TEST_P(FixFile, MakesItCanonicalAndKeepsTheOldOne) {
  const FixCase& c = GetParam();
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  WriteFileBytes(path, c.Before);
  testing::ToolRun run = RunTool({"fix", path});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ(c.After, ReadFileBytes(path));
  // The backup must hold the old bytes exactly, mixed line ends and all, so that a user can undo
  // the fix by copying it back.
  EXPECT_EQ(c.Before, ReadFileBytes(path + ".bak"));
  EXPECT_NE(std::string::npos, run.Out.find(c.Says)) << run.Out;
  EXPECT_NE(std::string::npos, run.Out.find("the old file is " + path + ".bak")) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(Fix, FixFile, ::testing::ValuesIn(kFixCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// A canonical file may end in the Ctrl-Z an old editor put there, and nothing after it: a second
// Ctrl-Z is dropped.
TEST(Fix, LeavesACanonicalFileThatEndsInACtrlZ) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string canonical = CrLfLines({"S0101     A"}) + kClosing + "\x1A";
  // The canonical file must be left alone, and the one with a second Ctrl-Z must be rewritten to
  // the same bytes.
  for (const std::string& bytes : {canonical, canonical + "\x1A"}) {
    WriteFileBytes(path, bytes);
    testing::ToolRun run = RunTool({"fix", path});
    EXPECT_EQ(0, run.Status) << run.Err;
    // Compares two truths, so it checks both rounds: the exact "left as it is" message has to
    // appear for the canonical bytes and must not appear for the others.
    EXPECT_EQ(bytes == canonical, run.Out == path + ": already canonical, left as it is\n") << run.Out;
    EXPECT_EQ(canonical, ReadFileBytes(path));
  }
}

// The entry lines as a sorted list, to show that fix loses, adds and alters none while it moves
// them. Whole lines are compared and not just their keys; lines with equal keys would otherwise
// keep their file order and two equal sets could differ. The lines are copied into strings, so the
// result does not depend on the bytes passed in.
std::vector<std::string> SortedEventLines(const std::string& bytes) {
  EventFileParts parts = PartsOf(SplitRawLines(bytes));
  std::vector<std::string> lines(parts.Events.begin(), parts.Events.end());
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(Fix, IsIdempotentLosslessAndLeavesACleanFile) {
  TempDir dir;
  std::string path = dir / "KALVO.DEC";
  // Mixes LF and CR LF, puts a single closing line in the middle with entries after it, and has a
  // continuation that must follow its entry. All the dates are in December, to suit the name
  // KALVO.DEC.
  std::string messy = "!December\nS12171802 Next day\nB12161955 Cellist born\r\nS12161874 Tram ran;\n"
                      "S12161874Cpassengers rode free\nzzzzzzzzzz\nR12      2Team meeting\nB12161901 Founder born\n";
  WriteFileBytes(path, messy);
  ASSERT_EQ(0, RunTool({"fix", path}).Status);
  std::string once = ReadFileBytes(path);
  EXPECT_EQ(SortedEventLines(messy), SortedEventLines(once));
  // What fix writes must also satisfy check; the second run of check only supplies the text shown
  // on failure.
  EXPECT_EQ(0, RunTool({"check", path}).Status) << RunTool({"check", path}).Out;

  testing::ToolRun again = RunTool({"fix", path});
  EXPECT_EQ(0, again.Status);
  EXPECT_EQ(path + ": already canonical, left as it is\n", again.Out);
  EXPECT_EQ(once, ReadFileBytes(path));
  EXPECT_EQ(messy, ReadFileBytes(path + ".bak"));  // the second run wrote no backup of the fixed file
}

TEST(Fix, DryRunTellsAndChangesNothing) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string bytes = "S0102     B\nS0101     A\n";
  WriteFileBytes(path, bytes);
  testing::ToolRun run = RunTool({"fix", "--dry-run", path});
  EXPECT_EQ(0, run.Status);
  // Each count comes from the two-line file: both lines end in LF, both change places, and both
  // closing lines are absent. A swapped pair counts as 2 lines, and the added closing lines are
  // not counted among the line ends.
  EXPECT_EQ(path + ": would change: 2 line ends to CR LF, 2 lines into key order and 2 closing lines added\n",
            run.Out);
  EXPECT_EQ(bytes, ReadFileBytes(path));
  EXPECT_FALSE(PathExists(path + ".bak"));
}

TEST(Fix, RefusesAFileWithBytesAfterACtrlZ) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string bytes = CrLfLines({"S0101     A"}) + "\x1A" + CrLfLines({"S0100     Hidden"});
  WriteFileBytes(path, bytes);
  testing::ToolRun run = RunTool({"fix", path});
  EXPECT_EQ(1, run.Status);
  EXPECT_NE(std::string::npos, run.Err.find(path + ":2: error: a Ctrl-Z before the end")) << run.Err;
  EXPECT_EQ(bytes, ReadFileBytes(path));
  EXPECT_FALSE(PathExists(path + ".bak"));
}

// A backup that cannot be written stops the rewrite before the file is touched; as root too,
// since nothing can rename a file over a directory.
TEST(Fix, AWriteThatFailsLeavesTheOriginalAndNoScratchFiles) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string bytes = "S0102     B\nS0101     A\n";
  WriteFileBytes(path, bytes);
  // The directory takes the name the backup needs, so the failure comes at the backup step.
  std::filesystem::create_directory(path + ".bak");
  testing::ToolRun run = RunTool({"fix", path});
  EXPECT_EQ(2, run.Status);
  EXPECT_NE(std::string::npos, run.Err.find("cannot write " + path + ": Is a directory; the file is as it was"))
      << run.Err;
  EXPECT_EQ("", run.Out);  // no "changed" for a file that is not
  EXPECT_EQ(bytes, ReadFileBytes(path));
  // Counts what is left in the directory: the file and the blocking directory make 2. A scratch
  // file left behind would raise the count, and the check in the loop would print its path.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path)) {
    ++entries;
    EXPECT_TRUE(entry.path().filename() == "KALVO.OWN" || entry.path().filename() == "KALVO.OWN.bak")
        << entry.path();
  }
  EXPECT_EQ(2, entries);
}

TEST(Fix, KeepsALinkALinkAndItsTargetsMode) {
  TempDir dir;
  std::string target = dir / "real.own";
  WriteFileBytes(target, "S0102     B\r\nS0101     A\r\n");
  // A mode unlike the usual default for new files, so that a replacement file created without
  // copying the mode would show up below.
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  std::filesystem::create_symlink(target, dir / "KALVO.OWN");
  ASSERT_EQ(0, RunTool({"fix", dir / "KALVO.OWN"}).Status);
  // Renaming a new file over the link's own path would turn the link into a plain file and leave
  // the target unsorted; this check and the next catch both.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "KALVO.OWN"));
  EXPECT_EQ(CrLfLines({"S0101     A", "S0102     B"}) + kClosing, ReadFileBytes(target));
  // The mask keeps the nine read, write and execute bits and leaves out set-user-ID, set-group-ID
  // and sticky.
  EXPECT_EQ(std::filesystem::perms(0640), std::filesystem::status(target).permissions() & std::filesystem::perms::all);
}

TEST(Fix, ADoubleDashEndsTheOptions) {
  TempDir dir;
  // The name has to reach the tool as a bare "-own". With a directory in front it would not begin
  // with a dash, and neither run would test the options.
  kalvo::testing::EnterDirectory inside(dir.Path);
  WriteFileBytes(dir / "-own", "S0102     B\r\nS0101     A\r\n");
  testing::ToolRun option = RunTool({"fix", "-own"});
  EXPECT_EQ(2, option.Status);
  EXPECT_NE(std::string::npos, option.Err.find("unknown option '-own'")) << option.Err;
  testing::ToolRun name = RunTool({"fix", "--", "-own"});
  EXPECT_EQ(0, name.Status) << name.Err;
  EXPECT_EQ(CrLfLines({"S0101     A", "S0102     B"}) + kClosing, ReadFileBytes(dir / "-own"));
}

TEST(Fix, AMissingFileIsAnError) {
  TempDir dir;
  testing::ToolRun run = RunTool({"fix", dir / "KALVO.OWN"});
  EXPECT_EQ(2, run.Status);
  // The / binds tighter than +, so the path is joined before the message is put together.
  EXPECT_NE(std::string::npos, run.Err.find("cannot read " + dir / "KALVO.OWN" + ": No such file"));
  // A missing file is not taken for an empty one, which fix would fill with the two closing lines.
  EXPECT_FALSE(PathExists(dir / "KALVO.OWN"));
}

}  // namespace
}  // namespace kalvo::db

namespace kalvo::db {
namespace {

// A line in an older code page and what --from-encoding makes of it.
struct EncodingCase {
  const char* Name;
  const char* Encoding;
  // Text holds the raw bytes of the old code page, Converted the same text in UTF-8.
  std::string Text, Converted;
  friend void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.Name; }
};

// One byte can grow to two or three: 0x9A in CP437 becomes C3 9C, and 0x80 in CP1252, the euro
// sign, becomes E2 82 AC. The literals are split after an escape because a following hex digit,
// such as the b in "bergabe", would be read as part of it.
const EncodingCase kEncodings[] = {
    {"Cp437", "CP437", "\x9A" "bergabe im M\x84" "rz", "\xC3\x9C" "bergabe im M\xC3\xA4" "rz"},
    {"Cp1252", "CP1252", "J\xFC" "rgen zahlt 5 \x80", "J\xC3\xBC" "rgen zahlt 5 \xE2\x82\xAC"},
    {"Latin1", "LATIN1", "J\xFC" "rgen", "J\xC3\xBC" "rgen"},
};

class FromEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(FromEncoding, ConvertsTheTextsToUtf8AndKeepsTheKeys) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  // The file is canonical apart from its encoding, so the conversion is all there is to report. Of
  // the four lines before the closing ones, "!Plain" and "S0102     plain" are ASCII and come out
  // the same, which leaves the 2 lines of the report; header lines are converted as well as
  // entries.
  WriteFileBytes(path, CrLfLines({"!Own " + GetParam().Text, "!Plain", "S01011950 " + GetParam().Text, "S0102     plain"}) +
                           kClosing);
  testing::ToolRun run = RunTool({"fix", "--from-encoding", GetParam().Encoding, path});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ(CrLfLines({"!Own " + GetParam().Converted, "!Plain", "S01011950 " + GetParam().Converted,
                       "S0102     plain"}) +
                kClosing,
            ReadFileBytes(path));
  EXPECT_EQ(path + ": changed: 2 lines converted from " + std::string(GetParam().Encoding) +
                " to UTF-8; the old file is " + path + ".bak\n",
            run.Out);
  EXPECT_EQ(0, RunTool({"check", path}).Status) << RunTool({"check", path}).Out;
}

INSTANTIATE_TEST_SUITE_P(CodePages, FromEncoding, ::testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.Name); });

// Two bytes for every letter: the line goes on in continuation lines, none over 255 bytes and
// none cut inside a character.
TEST(FromEncoding, ALineThatGrowsPast255BytesGoesOn) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(i == 0 ? "" : " ") + "\xE4\xF6\xFC\xE4\xF6";  // 239 bytes, 439 in UTF-8
  // The line has 249 bytes before the conversion, which is within the limit. Afterwards a word
  // takes 10 bytes, and a line has room for 245 bytes of text after its ten key columns: 22 words
  // with their blanks make 241 bytes, 23 would make 252. The 40 words therefore need two lines.
  WriteFileBytes(path, CrLfLines({"S01011950 " + text}) + kClosing);
  testing::ToolRun run = RunTool({"fix", "--from-encoding", "CP1252", path});
  ASSERT_EQ(0, run.Status) << run.Err;
  EXPECT_NE(std::string::npos, run.Out.find(": changed: 1 line converted from CP1252 to UTF-8 and 1 line grown past 255 "
                                            "bytes and continued on lines of their own;"))
      << run.Out;
  std::string bytes = ReadFileBytes(path);
  EventFileParts parts = PartsOf(SplitRawLines(bytes));
  ASSERT_EQ(2u, parts.Events.size());
  EXPECT_EQ("S01011950 ", parts.Events[0].substr(0, 10));
  // The continuation repeats the type, date and year of its entry and has C in the tenth column,
  // which is blank in the first line.
  EXPECT_EQ("S01011950C", parts.Events[1].substr(0, 10));
  std::string joined;
  for (std::string_view line : parts.Events) {
    EXPECT_LE(line.size(), 255u);
    EXPECT_TRUE(IsValidUtf8(line));
    // The blank at which the text was cut is in neither line, so joining the parts with one blank
    // must give back the whole text.
    joined += (joined.empty() ? "" : " ") + std::string(line.substr(10));
  }
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += std::string(i == 0 ? "" : " ") + "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6";
  EXPECT_EQ(expected, joined);
}

// Beside a conversion, a real change of the layout is told; a file of plain ASCII has nothing to
// convert, and the report says only what changed.
TEST(FromEncoding, TellsTheOrderBesideTheConversionAndNoConversionOfPlainText) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  WriteFileBytes(path, CrLfLines({"S0102     J\xFC" "rgen", "S0101     A"}) + kClosing);
  testing::ToolRun converted = RunTool({"fix", "--from-encoding", "CP1252", path});
  EXPECT_EQ(path + ": changed: 1 line converted from CP1252 to UTF-8 and 2 lines into key order; the old file is " +
                path + ".bak\n",
            converted.Out);
  // The .bak of the first run is still there and does not stop this one; the report names the same
  // path again.
  WriteFileBytes(path, "S0102     b\nS0101     a\nzzzzzzzzzz\nzzzzzzzzzz\n");
  // Plain ASCII is valid UTF-8 too, yet it is not refused as converted already: the file is fixed
  // as it would be without the option.
  testing::ToolRun plain = RunTool({"fix", "--from-encoding", "CP437", path});
  EXPECT_EQ(path + ": changed: 4 line ends to CR LF and 2 lines into key order; the old file is " + path + ".bak\n",
            plain.Out);
}

// The bytes C3 BC are one letter in UTF-8, but read as CP437 they would become two other
// characters, so a second conversion would garble the text. The refusal covers the whole run: this
// file is also unsorted and has no closing lines, and it still stays as it is.
TEST(FromEncoding, LeavesAFileThatIsUtf8Already) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  std::string bytes = CrLfLines({"S0102     J\xC3\xBC" "rgen", "S0101     A"});
  WriteFileBytes(path, bytes);
  testing::ToolRun run = RunTool({"fix", "--from-encoding", "CP437", path});
  EXPECT_EQ(1, run.Status);
  EXPECT_NE(std::string::npos, run.Err.find(path + ": not converted: its text is UTF-8 already")) << run.Err;
  EXPECT_EQ(bytes, ReadFileBytes(path));
}

TEST(Fix, DropsAByteOrderMarkAndSaysSo) {
  TempDir dir;
  std::string path = dir / "KALVO.OWN";
  // With the mark in place the first line begins with the byte 0xEF and not with '!', so the
  // header would not look like one. The rest is canonical, which makes the mark the only thing to
  // change.
  WriteFileBytes(path, "\xEF\xBB\xBF" + CrLfLines({"!Own", "S0101     A"}) + kClosing);
  testing::ToolRun run = RunTool({"fix", path});
  EXPECT_EQ(0, run.Status) << run.Err;
  EXPECT_EQ(CrLfLines({"!Own", "S0101     A"}) + kClosing, ReadFileBytes(path));
  EXPECT_NE(std::string::npos, run.Out.find("changed: the byte order mark dropped")) << run.Out;
}

}  // namespace
}  // namespace kalvo::db
