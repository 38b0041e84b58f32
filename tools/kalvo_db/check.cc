#include "check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "event_lines.h"
#include "events/event_files.h"

namespace kalvo::db {

namespace {

using events::LineBuffer;

constexpr std::size_t kExcerptWidth = 40;

std::string_view TextOf(const LineBuffer& line) { return {line.Chars.data(), line.Length}; }

// Columns first..first+count-1 as the program reads them, whatever the line's length.
std::string_view Columns(const LineBuffer& line, int first, int count) {
  return {line.Chars.data() + first - 1, static_cast<std::size_t>(count)};
}

// Bytes for a message: control characters, NUL included, shown as '.'.
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '.';
  }
  return shown;
}

std::string Quoted(std::string_view text) { return "\"" + Shown(text) + "\""; }

// A line named in a message: its number and its start.
std::string Named(int number, const LineBuffer& line) {
  std::string_view text = TextOf(line);
  std::string shown = Shown(text.substr(0, kExcerptWidth));
  if (text.size() > kExcerptWidth) shown += "...";
  return "line " + std::to_string(number) + " \"" + shown + "\"";
}

// Why a month or day pair that is no number and no wildcard matches nothing.
std::string BadPairReason(std::string_view what, std::string_view pair) {
  bool wild0 = pair[0] == ' ' || pair[0] == '?';
  bool wild1 = pair[1] == ' ' || pair[1] == '?';
  bool digit0 = pair[0] >= '0' && pair[0] <= '9';
  bool digit1 = pair[1] >= '0' && pair[1] <= '9';
  std::string reason = std::string(what) + " " + Quoted(pair);
  if ((wild0 && digit1) || (digit0 && wild1)) {
    char digit = digit0 ? pair[0] : pair[1];
    return reason + " is no wildcard: a blank or '?' beside a digit matches nothing (a single digit is written \"0" +
           digit + "\")";
  }
  return reason + " is neither two digits nor a wildcard";
}

// The reasons the date columns match no date, empty when they can match one.
std::string DateProblem(const LineBuffer& line) {
  std::string_view month = Columns(line, 2, 2), day = Columns(line, 4, 2);
  PairForm month_form = FormOf(month[0], month[1]), day_form = FormOf(day[0], day[1]);
  std::vector<std::string> reasons;
  int month_number = month_form == PairForm::Number ? (month[0] - '0') * 10 + (month[1] - '0') : 0;
  int day_number = day_form == PairForm::Number ? (day[0] - '0') * 10 + (day[1] - '0') : 0;
  if (month_form == PairForm::Bad) reasons.push_back(BadPairReason("month", month));
  if (day_form == PairForm::Bad) reasons.push_back(BadPairReason("day", day));
  if (month_form == PairForm::Number && (month_number < 1 || month_number > 12)) {
    reasons.push_back("there is no month " + std::string(month));
  }
  if (day_form == PairForm::Number && day_number > 31) reasons.push_back("there is no day " + std::string(day));
  if (reasons.empty() && month_number >= 1 && month_number <= 12 && day_number > DaysIn(month_number)) {
    reasons.push_back(std::string(calendar::MonthNames[month_number]) + " has no day " + std::string(day));
  }
  std::string joined;
  for (const std::string& reason : reasons) joined += (joined.empty() ? "" : "; ") + reason;
  return joined;
}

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

// The lines lost for want of closing lines: the last one always, the one before it when this file
// is the last one read.
void CheckClosingLines(const std::vector<LineBuffer>& lines, std::size_t first_event,
                       std::vector<Finding>& findings) {
  std::size_t n = lines.size();
  if (n == first_event) return;  // nothing to lose
  auto closing = [&](std::size_t i) { return i >= first_event && TextOf(lines[i]) == kClosingLine; };
  if (n >= 2 && closing(n - 1) && closing(n - 2)) return;
  auto entry = [&](std::size_t i) {
    std::string_view text = TextOf(lines[i]);
    return i >= first_event && text != kClosingLine && !text.empty() && text[0] != '*';
  };
  int last = static_cast<int>(n);
  std::string message = "the file does not end with its two closing lines (ten 'z' each)";
  std::vector<std::string> lost;
  // The line before the last is lost when this file ends after the other one, or alone; only as
  // the first line of the whole stream is it listed all the same.
  auto second_last = [&](std::string_view also) {
    if (n < 2 || !entry(n - 2)) return;
    std::string name = Named(last - 1, lines[n - 2]);
    if (n - 2 == first_event) {
      lost.push_back(name + " may not be listed" + std::string(also) + ", when the other event file ends first");
    } else {
      lost.push_back(name + " is not listed" + std::string(also) + " when this file is read alone or ends last");
    }
  };
  if (!closing(n - 1)) {
    if (entry(n - 1)) lost.push_back(Named(last, lines[n - 1]) + " is never listed");
    second_last(lost.empty() ? "" : " either");
  } else {
    second_last("");
  }
  for (std::size_t i = 0; i < lost.size(); ++i) message += (i == 0 ? ": " : "; ") + lost[i];
  findings.push_back({last, message + " (kalvo-db fix adds them)"});
}

// What the checks of one line know of the file and of the lines before it.
struct LineWalk {
  std::string_view Path;
  int FileMonth = 0;                     // of a month file, else 0
  const LineBuffer* Previous = nullptr;  // the event line before this one
  const LineBuffer* Lead = nullptr;      // the line before this one that is no continuation of another
  int LeadNumber = 0;
};

// A '!' line after the first event line, and what the program makes of it.
std::string LateHeaderMessage(const LineBuffer& line) {
  std::string_view month = Columns(line, 2, 2), day = Columns(line, 4, 2);
  bool matches = line.Length >= 10 && DateProblem(line).empty() &&
                 !(FormOf(month[0], month[1]) == PairForm::Wildcard && FormOf(day[0], day[1]) == PairForm::Wildcard);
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
  if (std::string problem = DateProblem(line); !problem.empty()) {
    report("date columns " + Quoted(Columns(line, 2, 4)) + " match no date: " + problem);
    return;
  }
  std::string_view month = Columns(line, 2, 2), day = Columns(line, 4, 2);
  bool every_month = FormOf(month[0], month[1]) == PairForm::Wildcard;
  bool every_day = FormOf(day[0], day[1]) == PairForm::Wildcard;
  char flag = line.Chars[9];
  if (every_month && every_day) {
    if (flag >= '1' && flag <= '7') {
      report(std::string("weekday flag '") + flag +
             "' with every month and every day: the line is never listed; a weekday line needs a month "
             "(as in \"R12      2\") or a full date");
    } else {
      report("both the month and the day are wildcards: the line matches no date");
    }
    return;
  }
  if (walk.FileMonth == 0 || every_month) return;
  int line_month = (month[0] - '0') * 10 + (month[1] - '0');
  if (line_month == walk.FileMonth) return;
  std::array<char, 9> home = events::MonthFileNameFor(line_month);
  report("a line of " + std::string(calendar::MonthNames[line_month]) + " in " + std::string(BaseName(walk.Path)) +
         ": the program reads this file only for days of " + std::string(calendar::MonthNames[walk.FileMonth]) +
         ", so the line is never listed (it belongs in " + std::string(home.data(), home.size()) + " or KALVO.OWN)");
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

// The checks of the lines one by one, on what the program reads.
void CheckLines(std::string_view path, const std::vector<LineBuffer>& lines, std::vector<Finding>& findings) {
  LineWalk walk{path, MonthOfFileName(path)};
  std::size_t first_event = 0;
  while (first_event < lines.size() && IsHeaderMark(lines[first_event])) ++first_event;
  for (std::size_t i = first_event; i < lines.size(); ++i) {
    const LineBuffer& line = lines[i];
    int number = static_cast<int>(i) + 1;
    const LineBuffer* before = walk.Previous;
    walk.Previous = &line;
    if (IsHeaderMark(line)) {
      findings.push_back({number, LateHeaderMessage(line)});
      continue;
    }
    bool continuation = before != nullptr && line.Chars[9] == 'C' && Columns(line, 1, 9) == Columns(*before, 1, 9);
    if (!continuation) CheckKeyOrder(walk, line, number, findings);
    CheckColumns(walk, line, before, continuation, number, findings);
  }
  CheckClosingLines(lines, first_event, findings);
}

// Line buffers for lines as an editor shows them, filled the way the program fills its own.
std::vector<LineBuffer> BuffersOf(const RawFile& raw) {
  std::vector<LineBuffer> lines;
  LineBuffer buffer;
  for (const RawLine& line : raw.Lines) {
    std::size_t n = std::min(line.Text.size(), kLineWidth);
    std::memcpy(buffer.Chars.data(), line.Text.data(), n);
    buffer.Length = static_cast<std::uint8_t>(n);
    lines.push_back(buffer);
  }
  return lines;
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

std::vector<Finding> CheckEventFile(std::string_view path, std::string_view bytes,
                                    const std::vector<LineBuffer>* program_lines) {
  RawFile raw = SplitRawLines(bytes);
  std::vector<Finding> findings;
  int lone_lf = 0, first_lone_lf = 0, cr_ends = 0;
  for (std::size_t i = 0; i < raw.Lines.size(); ++i) {
    LineEnd end = raw.Lines[i].End;
    if (end == LineEnd::Lf && lone_lf++ == 0) first_lone_lf = static_cast<int>(i) + 1;
    if (end == LineEnd::CrLf || end == LineEnd::Cr) ++cr_ends;
  }
  if (lone_lf > 0 && cr_ends == 0) {
    findings.push_back({1, "LF-only line ends: the program reads the whole file as one line of at most 255 "
                           "characters and lists none of its entries (kalvo-db fix gives it CR LF line ends; the "
                           "other findings are for the lines as an editor shows them)"});
  } else if (lone_lf > 0) {
    findings.push_back({first_lone_lf, "mixed line ends: " + std::to_string(lone_lf) +
                                           " lines end with LF alone, this one first; the program reads each of "
                                           "them and the line after it as one line (kalvo-db fix mends them)"});
  }
  for (std::size_t i = 0; i < raw.Lines.size(); ++i) {
    std::size_t size = raw.Lines[i].Text.size();
    if (size > kLineWidth) {
      findings.push_back({static_cast<int>(i) + 1,
                          "a line of " + std::to_string(size) + " characters: the program keeps the first 255 "
                          "and drops the last " + std::to_string(size - kLineWidth)});
    }
  }
  if (raw.BytesAfterCtrlZ) {
    findings.push_back({raw.CtrlZLine, "a Ctrl-Z before the end of the file: the program stops reading here, "
                                       "and nothing after it is ever listed"});
  }
  // With LF line ends the program's one long line says nothing useful; the lines an editor shows
  // are what the file will hold once its line ends are mended.
  if (lone_lf > 0 || program_lines == nullptr) {
    CheckLines(path, BuffersOf(raw), findings);
  } else {
    CheckLines(path, *program_lines, findings);
  }
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) { return a.Line < b.Line; });
  return findings;
}

}  // namespace kalvo::db
