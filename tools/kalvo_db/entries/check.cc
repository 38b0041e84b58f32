#include "entries/check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "entries/entry.h"
#include "entries/event_lines.h"
#include "events/event_files.h"
#include "system/files.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

using events::LineBuffer;

constexpr std::size_t kExcerptWidth = 40;

std::string_view TextOf(const LineBuffer& line) { return {line.Chars.data(), line.Length}; }

// Columns first..first+count-1 as the program reads them, whatever the line's length.
std::string_view Columns(const LineBuffer& line, int first, int count) {
  return {line.Chars.data() + first - 1, static_cast<std::size_t>(count)};
}

// Bytes for a message: control characters, NUL included, shown as '.', and valid UTF-8 whatever
// the file holds.
std::string Shown(std::string_view text) { return Printable(text); }

std::string Quoted(std::string_view text) { return "\"" + Shown(text) + "\""; }

// A line named in a message: its number and its start.
std::string Named(int number, const LineBuffer& line) {
  std::string_view text = TextOf(line);
  std::string shown = Shown(text.substr(0, CharacterBoundary(text, kExcerptWidth)));
  if (text.size() > kExcerptWidth) shown += "...";
  return "line " + std::to_string(number) + " \"" + shown + "\"";
}

// What the date columns of a line say, as the program reads them whatever the line's length.
DateColumns DateOf(const LineBuffer& line) { return ReadDateColumns(Columns(line, 2, 4)); }

bool IsHeaderMark(const LineBuffer& line) { return line.Chars[0] == events::kHeaderMark; }

// What the program does with a line whose key sorts below the line before it.
std::string UnsortedEffect(char type, char previous_type) {
  if (type == 'B' && (previous_type == 'R' || previous_type == 'S')) {
    return "the program reads this birthday after the reminders or history lines and drops it on any day "
           "for which one of them is listed before it";
  }
  if (type == 'R' && previous_type == 'S') {
    return "the program reads this reminder after the history lines and drops it on any day for which one "
           "of them is listed before it";
  }
  return "the program lists it out of order, and the merge with the other event file holds back every line "
         "of that file that sorts between the two";
}

// What the checks of one line know of the file and of the lines before it.
struct LineWalk {
  std::string_view Path;
  int FileMonth = 0;                     // of a month file, else 0
  const LineBuffer* Previous = nullptr;  // the event line before this one
  const LineBuffer* Lead = nullptr;      // the line before this one that is no continuation of another
  int LeadNumber = 0;
};

// A '!' line after the first event line, and what the program makes of it. A line shorter than the
// key is matched like any other, on what the lines before it left in the buffer past its end.
std::string LateHeaderMessage(const LineBuffer& line) {
  bool matches = DateOf(line).MatchesADay();
  return std::string("a '!' line after the first event line is no header: the program reads it as an event line") +
         (matches ? ", and lists it in whichever section is current on the days its columns 2-5 name"
                  : ", and it matches no date");
}

// The key of a line that starts an entry against the key of the entry before it.
void CheckKeyOrder(LineWalk& walk, const LineBuffer& line, int number, std::vector<Finding>& findings) {
  // A line whose key sorts above the closing lines is told as an unknown type; the closing
  // line after it is where it belongs.
  bool closing = TextOf(line) == kClosingLine;
  if (walk.Lead != nullptr && !closing && std::memcmp(line.Chars.data(), walk.Lead->Chars.data(), 10) < 0) {
    findings.push_back({number, "key " + Quoted(Columns(line, 1, 10)) + " sorts below line " +
                                    std::to_string(walk.LeadNumber) + " " + Quoted(Columns(*walk.Lead, 1, 10)) +
                                    ": " + UnsortedEffect(line.Chars[0], walk.Lead->Chars[0])});
  }
  walk.Lead = &line;
  walk.LeadNumber = number;
}

// The date columns of an entry's first line: a date they can match, and in a month file its month.
void CheckDate(const LineWalk& walk, const LineBuffer& line, int number, std::vector<Finding>& findings) {
  auto report = [&](std::string message) { findings.push_back({number, std::move(message)}); };
  DateColumns date = DateOf(line);
  if (!date.Problem.empty()) {
    report("date columns " + Quoted(Columns(line, 2, 4)) + " match no date: " + date.Problem);
    return;
  }
  char flag = line.Chars[9];
  if (date.Month == 0 && date.Day == 0) {
    if (flag >= '1' && flag <= '7') {
      report(std::string("weekday flag '") + flag +
             "' with every month and every day: the line is never listed; a weekday line needs a month "
             "(as in \"R12      2\") or a full date");
    } else {
      report(std::string(kBothWildcards));
    }
    return;
  }
  if (ListedFrom(walk.FileMonth, date.Month)) return;
  report(WrongMonthFile(walk.Path, date.Month));
}

// The columns of an event line: its length, its type, its flag and, unless it continues the line
// before it, its date.
void CheckColumns(const LineWalk& walk, const LineBuffer& line, const LineBuffer* before, bool continuation,
                  int number, std::vector<Finding>& findings) {
  auto report = [&](std::string message) { findings.push_back({number, std::move(message)}); };
  std::string_view text = TextOf(line);
  if (text.size() < 10) {
    report("a line of " + std::to_string(text.size()) +
           " characters, shorter than the ten key columns: the program takes the columns it lacks from "
           "what the lines before it left in its line buffer");
    return;
  }
  char type = line.Chars[0];
  if (text == kClosingLine || type == '*') return;  // '*': never printed, whatever its columns say
  if (type != 'B' && type != 'R' && type != 'S') {
    std::string hint;
    if (type == 'b' || type == 'r' || type == 's') hint = std::string(" (did you mean '") + char(type - 32) + "'?)";
    report("unknown type character " + Quoted(std::string_view(&line.Chars[0], 1)) +
           ": the program prints the line in whichever section is current" + hint);
  }
  if (line.Chars[9] == 'C') {
    if (before == nullptr) {
      report("a continuation line with no entry before it");
    } else if (!continuation) {
      report("a continuation line whose columns 1-9 " + Quoted(Columns(line, 1, 9)) + " differ from " +
             Quoted(Columns(*before, 1, 9)) + " of line " + std::to_string(number - 1) +
             ": the program lists it on its own date, not under that entry");
    }
    if (continuation) return;  // its date is the line's before it
  }
  CheckDate(walk, line, number, findings);
}

// The checks of the lines one by one, on what the program reads, a line at a time: it keeps the
// few lines before this one that the checks look back at, never the file.
struct LineChecker {
  LineChecker(std::string_view path, std::vector<Finding>& findings) : Walk{path, MonthOfFileName(path)}, Findings(findings) {}
  void Feed(const LineBuffer& line, int number);
  void Finish();

  LineWalk Walk;  // Previous and Lead point at the copies below
  std::vector<Finding>& Findings;
  LineBuffer PreviousCopy, LeadCopy;
  bool InHeaders = true;
  int FirstEvent = 0;  // the number of the first event line, 0 before it
  LineBuffer Last, BeforeLast;  // the last two lines fed
  int Count = 0;
};

void LineChecker::Feed(const LineBuffer& line, int number) {
  BeforeLast = Last;
  Last = line;
  Count = number;
  if (InHeaders && IsHeaderMark(line)) return;
  if (InHeaders) {
    InHeaders = false;
    FirstEvent = number;
  }
  std::optional<LineBuffer> before;
  if (Walk.Previous != nullptr) before = *Walk.Previous;
  PreviousCopy = line;
  Walk.Previous = &PreviousCopy;
  if (IsHeaderMark(line)) {
    Findings.push_back({number, LateHeaderMessage(line)});
    return;
  }
  bool continuation = before && line.Chars[9] == 'C' && Columns(line, 1, 9) == Columns(*before, 1, 9);
  if (!continuation) {
    CheckKeyOrder(Walk, line, number, Findings);
    LeadCopy = line;
    Walk.Lead = &LeadCopy;
  }
  CheckColumns(Walk, line, before ? &*before : nullptr, continuation, number, Findings);
}

// The lines lost for want of closing lines: the last one always, the one before it when this file
// is the last one read.
void LineChecker::Finish() {
  int n = Count;
  if (InHeaders || n < FirstEvent) return;  // nothing to lose
  auto line_at = [&](int number) -> const LineBuffer& { return number == n ? Last : BeforeLast; };
  auto closing = [&](int number) { return number >= FirstEvent && TextOf(line_at(number)) == kClosingLine; };
  if (n >= 2 && closing(n) && closing(n - 1)) return;
  auto entry = [&](int number) {
    std::string_view text = TextOf(line_at(number));
    return number >= FirstEvent && text != kClosingLine && !text.empty() && text[0] != '*';
  };
  std::string message = "the file does not end with its two closing lines (ten 'z' each)";
  std::vector<std::string> lost;
  // The line before the last is lost when this file ends after the other one, or alone; only as
  // the first line of the whole stream is it listed all the same.
  auto second_last = [&](std::string_view also) {
    if (n < 2 || !entry(n - 1)) return;
    std::string name = Named(n - 1, line_at(n - 1));
    if (n - 1 == FirstEvent) {
      lost.push_back(name + " may not be listed" + std::string(also) + ", when the other event file ends first");
    } else {
      lost.push_back(name + " is not listed" + std::string(also) + " when this file is read alone or ends last");
    }
  };
  if (!closing(n)) {
    if (entry(n)) lost.push_back(Named(n, line_at(n)) + " is never listed");
    second_last(lost.empty() ? "" : " either");
  } else {
    second_last("");
  }
  for (std::size_t i = 0; i < lost.size(); ++i) message += (i == 0 ? ": " : "; ") + lost[i];
  Findings.push_back({n, message + " (kalvo-db fix adds them)"});
}

// One line as an editor shows it, read a piece of the file at a time: its first 255 bytes, its
// size, its end, and whether it is UTF-8.
struct RawLineInfo {
  std::string Head;
  std::size_t Size = 0;
  LineEnd End = LineEnd::None;
  bool Utf8 = true;
  int LowHigh = 0;   // bytes 80h-9Fh outside UTF-8: letters in CP437, rare in Windows-1252
  int HighHigh = 0;  // bytes A0h-FFh outside UTF-8: the letters of Windows-1252
};

// Splits bytes into lines by the rules of SplitRawLines, from a source read in pieces.
struct RawLineReader {
  explicit RawLineReader(ByteSource& source) : Source(source) {}
  int Peek();  // the next byte, -1 at the end
  bool Next(RawLineInfo& line);

  ByteSource& Source;
  std::array<char, 65536> Buffer;
  std::size_t At = 0, Held = 0;
  bool AtEnd = false;
  int Error = 0;
  int Lines = 0;
  bool HasCtrlZ = false;
  int CtrlZLine = 0;
  bool BytesAfterCtrlZ = false;
};

int RawLineReader::Peek() {
  if (At == Held) {
    if (AtEnd || Error != 0) return -1;
    At = 0;
    Held = 0;
    if (int error = ReadSome(Source, Buffer.data(), Buffer.size(), Held); error != 0) Error = error;
    if (Held == 0) {
      AtEnd = true;
      return -1;
    }
  }
  return static_cast<unsigned char>(Buffer[At]);
}

bool RawLineReader::Next(RawLineInfo& line) {
  line = RawLineInfo();
  bool open = false;
  Utf8Decoder utf8;
  auto note_bad = [&](int c) {
    if (c < 0) return;
    line.Utf8 = false;
    (c < 0xA0 ? line.LowHigh : line.HighHigh) += 1;
  };
  for (int c; (c = Peek()) >= 0;) {
    if (c == 0x1A) {
      HasCtrlZ = true;
      CtrlZLine = Lines + 1;
      // What follows decides only whether the Ctrl-Z ends the file or hides something.
      while ((c = Peek()) >= 0 && !BytesAfterCtrlZ) {
        if (c != 0x1A) BytesAfterCtrlZ = true;
        ++At;
      }
      AtEnd = true;
      At = Held;
      break;
    }
    ++At;
    if (c == '\r' || c == '\n') {
      line.End = LineEnd::Lf;
      if (c == '\r') {
        line.End = LineEnd::Cr;
        if (Peek() == '\n') {
          line.End = LineEnd::CrLf;
          ++At;
        }
      }
      note_bad(Utf8CutShort(utf8));
      ++Lines;
      return true;
    }
    open = true;
    ++line.Size;
    if (line.Head.size() < kLineWidth) line.Head.push_back(static_cast<char>(c));
    note_bad(FeedUtf8(utf8, static_cast<unsigned char>(c)));
  }
  if (!open) return false;
  note_bad(Utf8CutShort(utf8));
  ++Lines;
  return true;
}

// The facts of the whole file that findings early in it depend on: the first read.
struct FileSurvey {
  int LoneLf = 0, FirstLoneLf = 0, CrEnds = 0;
  int NotUtf8 = 0, FirstNotUtf8 = 0, LowHigh = 0, HighHigh = 0;
  bool ByteOrderMark = false;
  bool HasCtrlZ = false, BytesAfterCtrlZ = false;
  int CtrlZLine = 0;
};

FileSurvey Survey(ByteSource& source, int& error) {
  FileSurvey survey;
  RawLineReader reader(source);
  RawLineInfo line;
  while (reader.Next(line)) {
    int number = reader.Lines;
    if (line.End == LineEnd::Lf && survey.LoneLf++ == 0) survey.FirstLoneLf = number;
    if (line.End == LineEnd::CrLf || line.End == LineEnd::Cr) ++survey.CrEnds;
    if (number == 1 && HasByteOrderMark(line.Head)) survey.ByteOrderMark = true;
    if (!line.Utf8) {
      if (survey.NotUtf8++ == 0) survey.FirstNotUtf8 = number;
      survey.LowHigh += line.LowHigh;
      survey.HighHigh += line.HighHigh;
    }
  }
  survey.HasCtrlZ = reader.HasCtrlZ;
  survey.BytesAfterCtrlZ = reader.BytesAfterCtrlZ;
  survey.CtrlZLine = reader.CtrlZLine;
  error = reader.Error;
  return survey;
}

// The findings the survey holds for a line, in the order they are told.
void SurveyFindings(const FileSurvey& survey, int number, const RawLineInfo* line, std::vector<Finding>& findings) {
  if (survey.LoneLf > 0 && survey.CrEnds == 0 && number == 1) {
    findings.push_back({1, "LF-only line ends: the program reads the whole file as one line of at most 255 "
                           "characters and lists none of its entries (kalvo-db fix gives it CR LF line ends; the "
                           "other findings are for the lines as an editor shows them)"});
  } else if (survey.LoneLf > 0 && survey.CrEnds > 0 && number == survey.FirstLoneLf) {
    findings.push_back({number, "mixed line ends: " + std::to_string(survey.LoneLf) +
                                    " lines end with LF alone, this one first; the program reads each of "
                                    "them and the line after it as one line (kalvo-db fix mends them)"});
  }
  if (line != nullptr && line->Size > kLineWidth) {
    findings.push_back({number, "a line of " + std::to_string(line->Size) + " characters: the program keeps the first 255 "
                                "and drops the last " + std::to_string(line->Size - kLineWidth)});
  }
  if (survey.BytesAfterCtrlZ && number == survey.CtrlZLine) {
    findings.push_back({number, "a Ctrl-Z before the end of the file: the program stops reading here, "
                                "and nothing after it is ever listed"});
  }
  if (survey.ByteOrderMark && number == 1) {
    findings.push_back({1, "a byte order mark (EF BB BF) before the first line: the program reads it as three "
                           "characters of that line, so a header line is no header and an entry's columns are "
                           "off by three (kalvo-db fix drops it)"});
  }
  if (survey.NotUtf8 > 0 && number == survey.FirstNotUtf8) {
    const char* guess = survey.LowHigh > survey.HighHigh ? "CP437" : "CP1252";
    findings.push_back({number, "text that is not UTF-8 (" + std::to_string(survey.NotUtf8) +
                                    (survey.NotUtf8 == 1 ? " line" : " lines") +
                                    ", this one first): a UTF-8 terminal shows those bytes as replacement "
                                    "characters; it reads like " +
                                    (std::string(guess) == "CP437" ? "CP437 (DOS)" : "Windows-1252") +
                                    " (kalvo-db fix --from-encoding " + guess + " converts it)"});
  }
}

// A line buffer filled the way the program fills its own from a line as an editor shows it.
void FillBuffer(LineBuffer& buffer, const RawLineInfo& line) {
  std::memcpy(buffer.Chars.data(), line.Head.data(), line.Head.size());
  buffer.Length = static_cast<std::uint8_t>(line.Head.size());
}

}  // namespace

bool FitsStreamName(std::string_view path) { return path.size() < events::TextStream().Name.size(); }

int ReadAsProgram(const std::string& path, std::vector<LineBuffer>& lines) {
  events::TextStream stream;
  events::AssignFile(stream, path);
  if (!FitsStreamName(path)) return ENAMETOOLONG;
  if (std::uint16_t error = events::OpenStream(stream, events::StreamMode::ModeInput); error != 0) return error;
  std::array<char, events::kEventBufferSize> read_buffer;  // the size of the program's own
  events::InstallBuffer(stream, read_buffer.data(), events::kEventBufferSize);
  LineBuffer buffer;  // one buffer for the whole file, as the program reads it
  lines.clear();
  while (!events::AtEndOfFile(stream) && stream.IoError == 0) {
    events::ReadLine(stream, buffer);
    if (stream.IoError != 0) break;
    lines.push_back(buffer);
  }
  std::uint16_t error = stream.IoError;
  std::uint16_t closed = events::CloseStream(stream);
  return error != 0 ? error : closed;
}

int ReadSome(ByteSource& source, char* buffer, std::size_t size, std::size_t& got) {
  return system::ReadFile(source.Fd, buffer, size, got);
}

int CheckStream(std::string_view path, ByteSource& source, bool through_program,
                const std::function<void(const Finding&)>& report) {
  int error = 0;
  FileSurvey survey = Survey(source, error);
  if (error != 0) return error;
  std::int64_t start = 0;
  if (int rewound = system::SeekFile(source.Fd, 0, system::SeekOrigin::Start, start); rewound != 0) return rewound;
  // With LF line ends the program's one long line says nothing useful; the lines an editor shows
  // are what the file will hold once its line ends are mended.
  bool program_lines = through_program && survey.LoneLf == 0;
  events::TextStream stream;
  std::array<char, events::kEventBufferSize> read_buffer;  // the size of the program's own
  if (program_lines) {
    events::AssignFile(stream, path);
    if (std::uint16_t opened = events::OpenStream(stream, events::StreamMode::ModeInput); opened != 0) return opened;
    events::InstallBuffer(stream, read_buffer.data(), events::kEventBufferSize);
  }
  std::vector<Finding> findings;  // those of one line: a handful
  LineChecker checker(path, findings);
  RawLineReader reader(source);
  LineBuffer buffer;  // one buffer for the whole file, as the program reads it
  RawLineInfo line;
  auto pass = [&] {
    for (const Finding& finding : findings) report(finding);
    findings.clear();
  };
  for (int number = 1;; ++number) {
    bool raw = reader.Next(line);
    bool from_program = program_lines && !events::AtEndOfFile(stream) && stream.IoError == 0;
    if (from_program) {
      events::ReadLine(stream, buffer);
      if (stream.IoError != 0) break;
    }
    if (!raw && !from_program) break;
    SurveyFindings(survey, number, raw ? &line : nullptr, findings);
    if (from_program) {
      checker.Feed(buffer, number);
    } else if (raw && !program_lines) {
      FillBuffer(buffer, line);
      checker.Feed(buffer, number);
    }
    pass();
  }
  int lines = std::max(reader.Lines, checker.Count);
  checker.Finish();
  if (survey.CtrlZLine > lines) SurveyFindings(survey, survey.CtrlZLine, nullptr, findings);
  pass();
  if (program_lines) {
    std::uint16_t failed = stream.IoError;
    std::uint16_t closed = events::CloseStream(stream);
    if (failed != 0 || closed != 0) return failed != 0 ? failed : closed;
  }
  return reader.Error;
}

}  // namespace kalvo::db
