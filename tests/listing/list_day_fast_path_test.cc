// The listing as it runs, with the month lines passed over on the buffer, against a plain model
// that reads every file a byte at a time and delivers and examines every record on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "events/event_files.h"
#include "events/month_scan.h"
#include "listing/paging.h"
#include "listing/record_match.h"
#include "support/captured_output.h"
#include "support/temp_dir.h"

namespace kalvo::listing {
namespace {

using kalvo::testing::EnterDirectory;
using kalvo::testing::TempDir;
using kalvo::testing::WriteFileBytes;

constexpr char kCtrlZ = '\x1a';

// One event file of the model: its bytes and the next one to read.
struct PlainFile {
  std::string Bytes;
  std::size_t At = 0;
  bool AtEnd() const { return At == Bytes.size() || Bytes[At] == kCtrlZ; }
  // CR ends a line and one LF after it goes with it; a lone LF is text; 255 positions are kept.
  void ReadLine(events::LineBuffer& line) {
    std::size_t length = 0;
    while (At < Bytes.size() && Bytes[At] != kCtrlZ) {
      char c = Bytes[At++];
      if (c == '\r') {
        if (At < Bytes.size() && Bytes[At] == '\n') ++At;
        break;
      }
      if (length < line.Chars.size()) line.Chars[length++] = c;
    }
    line.Length = static_cast<std::uint8_t>(length);
  }
};

void CopyPlain(const events::LineBuffer& from, events::LineBuffer& to) {
  for (std::size_t p = 0; p < from.Length; ++p) to.Chars[p] = from.Chars[p];
  to.Length = from.Length;
}

void KeyPlain(const events::LineBuffer& line, events::MergeKey& key) {
  for (std::size_t p = 0; p < key.size(); ++p) key[p] = line.Chars[p];
}

bool AtMostPlain(const events::MergeKey& a, const events::MergeKey& b) {
  for (std::size_t p = 0; p < a.size(); ++p) {
    if (a[p] != b[p]) return static_cast<unsigned char>(a[p]) < static_cast<unsigned char>(b[p]);
  }
  return true;
}

// The merge of the two files, step by step as its rules are written.
struct PlainMerge {
  PlainFile Month, Own;
  bool OwnPresent = false, EndOfData = false;
  events::LineBuffer MonthLine, OwnLine, CurrentLine;
  events::MergeKey MonthKey = events::kBlankKey, OwnKey = events::kBlankKey;

  bool OwnDone() const { return !OwnPresent || Own.AtEnd(); }
  void AdvanceMonth() {
    if (Month.AtEnd()) {
      MonthKey = events::EndKey;
      if (OwnPresent && Own.AtEnd()) EndOfData = true;
      return;
    }
    Month.ReadLine(MonthLine);
    KeyPlain(MonthLine, MonthKey);
    if (Month.AtEnd()) {
      if (OwnDone()) EndOfData = true;
      MonthKey = events::EndKey;
    }
  }
  void AdvanceOwn() {
    if (OwnDone()) {
      if (OwnPresent) OwnKey = events::EndKey;
      if (Month.AtEnd()) EndOfData = true;
      return;
    }
    Own.ReadLine(OwnLine);
    KeyPlain(OwnLine, OwnKey);
    if (Month.AtEnd() && Own.AtEnd()) EndOfData = true;
    if (Own.AtEnd()) OwnKey = events::EndKey;
  }
  void NextRecord() {
    if (Month.AtEnd()) {
      CopyPlain(OwnLine, CurrentLine);
      AdvanceOwn();
    } else if (AtMostPlain(MonthKey, OwnKey) || OwnDone()) {
      CopyPlain(MonthLine, CurrentLine);
      AdvanceMonth();
    } else {
      CopyPlain(OwnLine, CurrentLine);
      AdvanceOwn();
    }
    if (Month.AtEnd() && OwnDone()) EndOfData = true;
  }
  // The leading "!" lines that the file block shows: what it does to the look-ahead line.
  template <typename Advance>
  void ConsumeHeaders(events::LineBuffer& line, const PlainFile& file, Advance advance) {
    while (line.Chars[0] == '!') {
      if (line.Length > 0) {
        for (std::size_t p = 1; p < line.Length; ++p) line.Chars[p - 1] = line.Chars[p];
        --line.Length;
      }
      if (line.Length > 50) line.Length = 50;
      // An emptied line that a file at its end cannot replace is the last header line.
      bool stuck = line.Length == 0 && file.AtEnd();
      advance();
      if (stuck) break;
    }
  }
};

// A run's inputs: the two files and the day.
struct Inputs {
  std::string Month;
  std::optional<std::string> Own;
  int Day = 16, DayOfWeek = 1;
  bool NoColor = true, UseSystemDate = true;
  std::int16_t PageLength = 32767;
};

// What a listing leaves that anything could still read: its output, the page counter, and each
// line buffer up to its tenth position or its length, whichever is further.
struct Outcome {
  std::string Output;
  int LineCount = 0;
  std::vector<std::string> Buffers;
};

std::string Visible(const events::LineBuffer& line) {
  return std::string(line.Chars.data(), std::max<std::size_t>(10, line.Length)) + "/" +
         std::to_string(line.Length);
}

class FastPathTest : public ::testing::Test {
 protected:
  // The listing of `in`: as it runs, with the month scan's method `method`, or (without one) by
  // the plain model.
  Outcome Run(const Inputs& in, std::optional<events::ScanMethod> method) {
    bool fast = method.has_value();
    std::remove((dir_ / "KALVO.OWN").c_str());
    WriteFileBytes(dir_ / "KALVO.DEC", in.Month);
    if (in.Own) WriteFileBytes(dir_ / "KALVO.OWN", *in.Own);
    calendar::CalendarState calendar;
    calendar.Clock = {1991, 12, static_cast<std::uint16_t>(in.Day), static_cast<std::uint16_t>(in.DayOfWeek), 10, 0, 0};
    calendar.Selected = calendar::DateFromClock(calendar.Clock);
    RunOptions options;
    options.NoColor = in.NoColor;
    options.UseSystemDate = in.UseSystemDate;
    ListingState listing;
    listing.Page.PageLength = in.PageLength;
    kalvo::testing::CapturedOutput captured(dir_ / "out");
    system::ConsoleOut out;
    out.Fd = captured.Fd;
    system::ConsoleIn console_in;
    console_in.AtEnd = true;  // every pause goes on at once
    ListingContext context{calendar, options, listing, out, console_in};
    auto events = std::make_unique<events::EventsState>();
    if (method) events->Scan.Method = *method;
    EXPECT_EQ(std::nullopt, events::OpenEventFiles(*events, calendar.Selected, false));
    listing::CountOpeningLines(listing.Page, events::ShowFileHeaders(*events, calendar.Selected, out));
    Outcome outcome;
    if (fast) {
      out.Pending.clear();
      ListDay(context, *events);
      outcome.Buffers = {Visible(events->MonthLine), Visible(events->OwnLine), Visible(events->CurrentLine)};
      events::CloseEventFiles(*events);
    } else {
      events::CloseEventFiles(*events);
      PlainMerge plain = Plain(in, calendar.Selected);
      out.Pending.clear();
      system::WriteLine(out, "header");  // in place of the birthdays header, which is not under test
      plain.NextRecord();
      do {
        ExamineRecord(context, plain.CurrentLine);
        plain.NextRecord();
      } while (!plain.EndOfData);
      outcome.Buffers = {Visible(plain.MonthLine), Visible(plain.OwnLine), Visible(plain.CurrentLine)};
    }
    system::Flush(out);
    std::string written = captured.Bytes();
    std::size_t header_end = written.find("\r\n");
    outcome.Output = header_end == std::string::npos ? written : written.substr(header_end + 2);
    outcome.LineCount = listing.Page.LineCount;
    return outcome;
  }

  // The model from the opening of the files to the end of the file block.
  static PlainMerge Plain(const Inputs& in, const calendar::SelectedDate&) {
    PlainMerge plain;
    plain.Month.Bytes = in.Month;
    plain.AdvanceMonth();
    if (in.Own) {
      plain.OwnPresent = true;
      plain.Own.Bytes = *in.Own;
      plain.AdvanceOwn();
    } else {
      plain.OwnKey = events::EndKey;
    }
    plain.ConsumeHeaders(plain.MonthLine, plain.Month, [&] { plain.AdvanceMonth(); });
    if (plain.OwnPresent) plain.ConsumeHeaders(plain.OwnLine, plain.Own, [&] { plain.AdvanceOwn(); });
    return plain;
  }

  // The listing as it runs equals the plain model's, with each way of scanning this machine has.
  void ExpectSame(const Inputs& in) {
    Outcome plain = Run(in, std::nullopt);
    for (events::ScanMethod method : {events::ScanMethod::Portable, events::ScanMethod::Sse2, events::ScanMethod::Avx2}) {
      if (!events::HasScanMethod(method)) continue;
      SCOPED_TRACE("scan method " + std::to_string(static_cast<int>(method)));
      Outcome fast = Run(in, method);
      EXPECT_EQ(plain.Output, fast.Output);
      EXPECT_EQ(plain.LineCount, fast.LineCount);
      EXPECT_EQ(plain.Buffers, fast.Buffers);
    }
  }

  TempDir dir_;
  EnterDirectory inside_{dir_.Path};
};

std::string Lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::string Repeat(const std::vector<std::string>& lines, int times) {
  std::string bytes;
  for (int i = 0; i < times; ++i) bytes += Lines(lines);
  return bytes;
}

const std::string kClosing = Lines({"zzzzzzzzzz", "zzzzzzzzzz"});

// Inputs that each put one rule of the line buffers in the way of lines passed over in bulk.
struct TrickyCase {
  const char* Name;
  Inputs In;
  friend void PrintTo(const TrickyCase& c, std::ostream* os) { *os << c.Name; }
};

const std::string kLong(300, 'x');

Inputs Files(std::string month, std::optional<std::string> own = std::nullopt) {
  Inputs in;
  in.Month = std::move(month);
  in.Own = std::move(own);
  return in;
}

Inputs OnDay(Inputs in, int day) {
  in.Day = day;
  return in;
}

Inputs Paged(std::string month) {
  Inputs in = Files(std::move(month));
  in.NoColor = false;
  in.PageLength = 21;
  return in;
}

const TrickyCase kTricky[] = {
    {"ShortLinesTakeStalePositions",
     Files(Repeat({"S12171901 other day", "S1216", "B12161901 long line of the day", "S1", "", "S12171903 again",
              "S12??1901", "R1216     ", "S12    1"}, 40) + kClosing)},
    {"ShortLineAfterARunPassedOver",
     Files(Repeat({"S12171901 a", "S12181901 b", "S12191901 c"}, 50) + Lines({"S12"}) +
      Repeat({"S12171901 a"}, 20) + Lines({"B"}) + kClosing)},
    // A short own line that comes right after a run of month lines passed over takes its year
    // field from the positions the last of them left, and the line after it joins on that.
    {"ShortOwnLineAfterARunPassedOver",
     Files(Lines({"!Month"}) + Repeat({"S12151901 a"}, 20) + Repeat({"S12171901 z"}, 5) + kClosing,
      Lines({"!Own", "B12161990 own birthday", "S1216", "S1216n 19 joined"}) + kClosing)},
    {"CtrlZEndsTheMonthFile",
     Files(Repeat({"S12171901 a", "S12161901 b"}, 30) + "S12161902 cut" + std::string(1, kCtrlZ) +
      Lines({"S12161903 never", "zzzzzzzzzz"}))},
    {"CtrlZRightAfterALine", Files(Repeat({"S12171901 a", "S12161901 b"}, 30) + std::string(1, kCtrlZ) + kClosing)},
    {"LoneLfIsText",
     Files(Repeat({"S12171901 a\nS12161901 hidden", "S12161901 b\n", "\nS12161901 c"}, 30) + kClosing)},
    {"LinesOf300Characters",
     Files(Repeat({"S12171901 " + kLong, "S12161901 " + kLong, "S12" + kLong}, 30) + kClosing)},
    {"WildcardsFoldedInLinesPassedOver",
     Files(Repeat({"S  171901 a", "S??  1901 b", "S ?  1901 c", "S1200     d", "S12 5     e", "S121?     f",
              "S0016     g", "S????     h", "S1217", "S  "}, 30) + kClosing)},
    {"OwnLinesBetweenMonthLines",
     Files(Repeat({"B12171901 a", "R12161901 b", "S12171901 c", "S12161901 d"}, 40) + kClosing,
      Repeat({"B12171901 own", "B12161901 own", "R12       own", "S12171901 own"}, 30) + kClosing)},
    {"ShortOwnLineOnAFoldedLinePassedOver",
     Files(Repeat({"S11  1901 x"}, 30) + Lines({"S13171901 y"}) + kClosing, Lines({"S12?"}) + kClosing)},
    {"ShortMonthLineOnAnOwnLinesPositions",
     Files(Repeat({"S11151901 m"}, 30) + Lines({"S12", "S13171901 n"}) + kClosing, Lines({"S11161901 own"}) + kClosing)},
    {"UnsortedMonthFile",
     Files(Repeat({"S12171901 a", "B12161901 b", "S12161901 c", "R00161901 d", "S12171901 e"}, 40) + kClosing,
      Lines({"R12161990 own", "S12161990 own"}) + kClosing)},
    {"MonthKeyAboveTheEndKey",
     Files(Repeat({"S12171901 a", "{12161901 b", "S12161901 c"}, 30) + kClosing, Lines({"B12161990 own", "zzzzzzzzzz"}))},
    {"HeaderLinesBeforeTheRecords",
     Files(Lines({"!Title of the month file", "!!", "!" + kLong}) + Repeat({"S12171901 a", "S12161901 b"}, 30) +
      kClosing,
      Lines({"!Own", "!"}) + Repeat({"B12161990 own"}, 3) + kClosing)},
    {"NoClosingLines", Files(Repeat({"S12171901 a", "S12161901 b", "S12171902 c"}, 30))},
    {"ExactDatesAndWeekdays",
     Files(Repeat({"S12161991 exact", "R12      2monday", "R12      3tuesday", "S12161991Ccontinued", "S12171991 x"}, 30) +
      kClosing)},
    {"PagedListing", Paged(Repeat({"B12161901 a", "S12171901 b", "R12161901 c", "S12161902 d"}, 30) + kClosing)},
    // A line of four characters takes column 5 from the record before it (here one of another
    // month, examined and turned away), which makes it one of the day.
    {"FourCharacterLineOnTheDayOfTheRecordBefore",
     Files(Repeat({"S12141901 a", "S11161901 b", "S121", "S12171901 c"}, 30) + kClosing)},
    // ... and one of two characters, columns 3-10.
    {"TwoCharacterLineOnTheDayOfTheRecordBefore",
     Files(Repeat({"S12151901 a", "S?2161901 b", "S1", "S12171901 c"}, 30) + kClosing)},
    // The last month line before the personal file's is short: the own line of nine characters
    // that follows takes its flag column from the month line before that one.
    {"ShortMonthLineBeforeAShortOwnLine",
     Files(Lines({"S12131901X a"}) + Repeat({"S12141901C a"}, 20) + Lines({"S1214"}) + Repeat({"S12181901 c"}, 5) +
               kClosing,
           Lines({"S1216 own"}) + kClosing)},
    // A short own line between month lines of one span takes its year from the month line
    // delivered before it: the lines after the own line's key must wait.
    {"ShortOwnLineInsideASpan",
     OnDay(Files(Repeat({"R12111901 a"}, 5) + Repeat({"R12121950 b"}, 5) + Repeat({"R12141990 c"}, 5) + kClosing,
                 Lines({"R1213"}) + kClosing),
           13)},
    // A line of the day of five characters after lines passed over takes its year from the
    // last of them, on which the next line of that year joins.
    {"ShortLineOfTheDayAfterLinesPassedOver",
     Files(Lines({"S12141999X z"}) + Repeat({"S12151901 a"}, 10) + Lines({"S1216", "S12161901 joins"}) + kClosing)},
    // A short line of the day takes columns 8-10 from the line before it, which puts its key
    // after the personal file's key of the same first five columns: the own line comes first.
    {"ShortLineOfTheDayAfterTheOwnKey",
     OnDay(Files(Repeat({"S12311480  16 died"}, 3) + Lines({"S123115", "S12311520  16 16 first"}) + kClosing,
                 Lines({"S12311520  own"}) + kClosing),
           31)},
    // Lines of another day on both sides of the personal file's key, in one span of days that
    // the listing turns away: those after the key wait for the own line, so that the short line
    // of the day after them takes columns 6-8 from the last of them; the own line's would make
    // it a weekday's line.
    {"SpanOfOtherDaysAcrossTheOwnKey",
     Files(Repeat({"S12141901 a"}, 20) + Repeat({"S12151902 z"}, 20) + Lines({"S1216"}) + Repeat({"S12171901 b"}, 5) +
               kClosing,
           Lines({"S1215 13  own"}) + kClosing)},
    // A line of eight characters whose head is the personal file's: its columns 9-10, from the
    // line before it, put it after the own line, which must come first, and so lend the short
    // line of the day the columns of the lines after it, not the own line's weekday.
    {"EightCharactersOnTheOwnHead",
     Files(Repeat({"S1215AA9x a"}, 20) + Lines({"S1215AB3"}) + Repeat({"S1215AA9x a"}, 3) + Lines({"S1216"}) +
               Repeat({"S12171901 b"}, 5) + kClosing,
           Lines({"S1215AB3  own"}) + kClosing)},
    // Month lines whose key equals the personal file's come first, as a tie goes to the month.
    {"MonthKeysEqualToTheOwnKey",
     Files(Repeat({"S12141901 a"}, 10) + Repeat({"S1215     b"}, 40) + Repeat({"S12161901 c"}, 5) + kClosing,
           Lines({"S1215      own", "S1216"}) + kClosing)},
};

class TrickyInputs : public FastPathTest, public ::testing::WithParamInterface<TrickyCase> {};

TEST_P(TrickyInputs, FastListingIsThePlainListing) { ExpectSame(GetParam().In); }

INSTANTIATE_TEST_SUITE_P(Cases, TrickyInputs, ::testing::ValuesIn(kTricky),
                         [](const auto& info) { return std::string(info.param.Name); });

// Lines whose length puts the end of the first 16384-byte buffer on every byte of the lines
// around it: inside the key, on the CR, between CR and LF, right after the LF.
TEST_F(FastPathTest, EveryPlaceOfTheBufferBoundary) {
  const std::string body = Repeat({"S12171901 rejected line", "S12161901 accepted line", "S1216", "S12171902 x"}, 700);
  for (std::size_t pad = 0; pad < 80; ++pad) {
    SCOPED_TRACE("pad " + std::to_string(pad));
    Inputs in;
    in.Month = Lines({"S12171900 " + std::string(pad, 'p')}) + body + kClosing;
    ExpectSame(in);
    in.Month = Lines({"S12171900 " + std::string(pad, 'p')}) + body.substr(0, 16384 - 12) + std::string(1, kCtrlZ);
    ExpectSame(in);
  }
}

// Line ends on every byte of the 64-byte words the line ends are looked up in: lines that end
// in the next word, two words on or further, and a Ctrl-Z or the end of an unended last line,
// after a buffer full of line ends, on every place of a word.
TEST_F(FastPathTest, EveryPlaceOfALineEndWord) {
  std::vector<std::string> rejected;
  for (std::size_t length : {10, 53, 62, 63, 64, 65, 66, 126, 127, 128, 129, 130, 191, 192, 255}) {
    rejected.push_back("S12171901 " + std::string(length - 10, 'r'));
  }
  std::vector<std::string> lines = rejected;
  lines.push_back("S12161901 accepted");
  lines.insert(lines.end(), rejected.rbegin(), rejected.rend());
  const std::string body = Repeat(lines, 6);  // more than one buffer
  for (std::size_t pad = 0; pad < 64; ++pad) {
    SCOPED_TRACE("pad " + std::to_string(pad));
    Inputs in;
    const std::string first = Lines({"S12171900 " + std::string(pad, 'p')});
    in.Month = first + body + kClosing;
    ExpectSame(in);
    in.Month = first + body.substr(0, 2000 + pad) + std::string(1, kCtrlZ) + body;
    ExpectSame(in);
    in.Month = first + body + "S12171901 no line end";
    ExpectSame(in);
  }
}

// Random files of the kinds of bytes that matter, with and without an own file.
TEST_F(FastPathTest, RandomFiles) {
  std::mt19937 random(20261216);
  auto pick = [&random](const std::string& from) { return from[random() % from.size()]; };
  auto file = [&](std::size_t lines) {
    std::string bytes;
    for (std::size_t i = 0; i < lines; ++i) {
      std::size_t length = random() % 8 == 0 ? random() % 12 : random() % 4 == 0 ? random() % 300 : 10 + random() % 50;
      std::string line;
      for (std::size_t p = 0; p < length; ++p) {
        if (p == 0) line += pick("BBRSSSS*!X{z");
        else if (p <= 4) line += pick("1122266 ?0007");
        else if (p <= 8) line += pick("19 ");
        else if (p == 9) line += pick("  C27X");
        else line += pick("abc \n");
      }
      bytes += line;
      bytes += random() % 50 == 0 ? "\r" : random() % 80 == 0 ? "\n" : "\r\n";
      if (random() % 3000 == 0) bytes += kCtrlZ;
    }
    return bytes;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Inputs in;
    in.Month = file(random() % 1500);
    if (random() % 2 == 0) in.Own = file(random() % 300);
    in.NoColor = random() % 2 == 0;
    in.UseSystemDate = random() % 2 == 0;
    in.DayOfWeek = static_cast<int>(random() % 7);
    in.PageLength = random() % 3 == 0 ? 21 : 32767;
    ExpectSame(in);
  }
}

// Month files as a large database holds them, sorted by key, with a personal file whose keys
// fall among theirs (some equal to them), at several sizes, each with one of the things at a
// buffer's edge that the scan must leave to the single steps.
enum class Edge { None, ShortLines, NoLineEnd, CtrlZInLastBuffer, Wildcards };

struct GeneratedCase {
  const char* Name;
  std::size_t Entries;
  Edge At;
  friend void PrintTo(const GeneratedCase& c, std::ostream* os) { *os << c.Name; }
};

class GeneratedFiles : public FastPathTest, public ::testing::WithParamInterface<GeneratedCase> {
 protected:
  // Type, month, day, year and flag, mostly of December; `wild` in a thousand have wildcards.
  static std::string Key(std::mt19937& random, bool december, int wild) {
    static const char* const kWild[] = {"  ", "??", " ?", "? ", "00", "1 ", "1?"};
    std::string key(1, "*BBRRSSSS"[random() % 9]);
    char month[3], day[3];
    std::snprintf(month, sizeof month, "%02d", december ? 12 : static_cast<int>(1 + random() % 12));
    std::snprintf(day, sizeof day, "%02d", static_cast<int>(1 + random() % 31));
    key += static_cast<int>(random() % 1000) < wild ? kWild[random() % 7] : month;
    key += static_cast<int>(random() % 1000) < wild ? kWild[random() % 7] : day;
    int year = static_cast<int>(random() % 10);
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(1000 + random() % 1026));
    key += year == 0 ? std::string("    ") : year == 1 ? std::string(digits, 2) + "  " : std::string(digits);
    key += key[0] == 'R' && random() % 8 == 0 ? static_cast<char>('1' + random() % 7) : random() % 25 == 0 ? 'C' : ' ';
    return key;
  }

  static std::string Text(std::mt19937& random) {
    static const char* const kWords[] = {"town", "river", "bridge", "mayor", "first", "fire", "market", "born",
                                         "died", "poet", "ship", "tram", "canal", "strike", "printed", "16"};
    std::string text;
    for (int words = 1 + static_cast<int>(random() % 9); words > 0; --words) {
      text += ' ';
      text += kWords[random() % 16];
    }
    return text;
  }

  // The month file's and the personal file's bytes.
  static std::pair<std::string, std::string> Generate(const GeneratedCase& c) {
    std::mt19937 random(static_cast<unsigned>(c.Entries) * 31 + static_cast<unsigned>(c.At));
    int wild = c.At == Edge::Wildcards ? 150 : 5;
    std::vector<std::string> month, own;
    for (std::size_t i = 0; i < c.Entries; ++i) month.push_back(Key(random, true, wild) + Text(random));
    for (std::size_t i = 0; i < c.Entries / 20 + 5; ++i) {
      bool copy = random() % 3 == 0 && !month.empty();  // the key of a month line, or one near it
      std::string key = copy ? month[random() % month.size()].substr(0, 10) : Key(random, random() % 2 == 0, wild);
      own.push_back(key + " own" + Text(random));
    }
    std::sort(month.begin(), month.end());
    std::sort(own.begin(), own.end());
    if (c.At == Edge::ShortLines) {
      for (std::size_t i = 0; i < month.size(); i += 1 + random() % 40) {
        month[i].resize(random() % 10);
      }
    }
    std::string month_bytes = Lines({"!Generated month"});
    for (const std::string& line : month) month_bytes += line + "\r\n";
    if (c.At == Edge::NoLineEnd) {
      month_bytes += "S12161999 the last line, and no line end";
    } else {
      month_bytes += kClosing;
    }
    if (c.At == Edge::CtrlZInLastBuffer) {
      std::size_t last_buffer = month_bytes.size() / events::kEventBufferSize * events::kEventBufferSize;
      std::size_t at = last_buffer + (month_bytes.size() - last_buffer) / 2;
      month_bytes.insert(at, 1, kCtrlZ);
    }
    std::string own_bytes = Lines({"!Generated own"});
    for (const std::string& line : own) own_bytes += line + "\r\n";
    return {month_bytes, own_bytes + kClosing};
  }
};

TEST_P(GeneratedFiles, FastListingIsThePlainListing) {
  auto [month, own] = Generate(GetParam());
  for (int day : {16, 1, 31}) {
    SCOPED_TRACE("day " + std::to_string(day));
    Inputs in = kalvo::listing::Files(month, own);
    in.Day = day;
    in.NoColor = day != 1;
    ExpectSame(in);
  }
}

const GeneratedCase kGenerated[] = {
    {"Small", 60, Edge::None},
    {"OneBuffer", 250, Edge::None},
    {"SeveralBuffers", 3000, Edge::None},
    {"ManyBuffers", 30000, Edge::None},
    {"ShortLinesSmall", 300, Edge::ShortLines},
    {"ShortLinesSeveralBuffers", 5000, Edge::ShortLines},
    {"NoLineEndOneBuffer", 250, Edge::NoLineEnd},
    {"NoLineEndSeveralBuffers", 3000, Edge::NoLineEnd},
    {"CtrlZInTheOnlyBuffer", 200, Edge::CtrlZInLastBuffer},
    {"CtrlZInTheLastBuffer", 4000, Edge::CtrlZInLastBuffer},
    {"WildcardsOneBuffer", 300, Edge::Wildcards},
    {"WildcardsSeveralBuffers", 4000, Edge::Wildcards},
};

INSTANTIATE_TEST_SUITE_P(Sizes, GeneratedFiles, ::testing::ValuesIn(kGenerated),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::listing
