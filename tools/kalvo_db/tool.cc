#include "tool.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "calendar/run_date.h"
#include "calendar_import.h"
#include "check.h"
#include "event_lines.h"
#include "events/event_files.h"
#include "file_store.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kToolHelp =
    "Usage: kalvo-db COMMAND [ARGUMENTS...]\n"
    "Checks, mends and fills the event files of the listing program (KALVO.JAN .. KALVO.DEC, KALVO.OWN).\n"
    "\n"
    "Commands:\n"
    "  check FILE...                      report what the program will get wrong in the files\n"
    "  fix [--dry-run] FILE...            rewrite the files in canonical form (the old one kept as FILE.bak)\n"
    "  add FILE TYPE MMDD [YEAR] TEXT...  insert one line at its sorted place\n"
    "  import FILE... --into DIR          merge BSD calendar files into DIR's month files\n"
    "\n"
    "kalvo-db COMMAND --help tells more about a command.\n"
    "Exit status: 0 all well, 1 findings or lines refused, 2 bad usage or a file that cannot be read or written.\n";

constexpr std::string_view kCheckHelp =
    "Usage: kalvo-db check FILE...\n"
    "Reads each event file the way the listing program does and reports, as FILE:LINE: warning: MESSAGE,\n"
    "everything that makes an entry silently go missing or show in the wrong place: LF-only or mixed line\n"
    "ends, lines over 255 characters, lines out of key order, missing closing lines, date columns that\n"
    "match no date, both wildcards, weekday flags that can never print, continuation lines that do not\n"
    "repeat columns 1-9, lines of another month in a month file, '!' lines after the first event line,\n"
    "a Ctrl-Z before the end and unknown type characters. A summary line follows.\n"
    "Exit status: 0 clean, 1 findings, 2 a file could not be read.\n";

constexpr std::string_view kFixHelp =
    "Usage: kalvo-db fix [--dry-run] FILE...\n"
    "Rewrites each file in canonical form: its leading '!' header lines first, then the event lines sorted\n"
    "by their first ten characters (stable, and each line keeps the continuation lines that follow it),\n"
    "CR LF line ends and the two closing lines of ten 'z'. Nothing else changes: lines stay byte for byte,\n"
    "over-long ones too. The new file is written beside the old one and renamed over it, and the old one\n"
    "is kept as FILE.bak; a file already in canonical form is left untouched.\n"
    "  --dry-run   tell what would change, and change nothing\n"
    "A file with bytes after a Ctrl-Z is left alone: mend it by hand first.\n"
    "Exit status: 0 done, 1 a file left alone, 2 a file could not be read or written.\n";

constexpr std::string_view kAddHelp =
    "Usage: kalvo-db add [--weekday N] FILE TYPE MMDD [YEAR] TEXT...\n"
    "Inserts one line at its sorted place in FILE, which is created with a header line and the closing\n"
    "lines when it does not exist; the rest of the file is put in canonical form as fix does, and the old\n"
    "file is kept as FILE.bak.\n"
    "  TYPE   B (birthday), R (thing to remember), S (event in history) or * (never printed)\n"
    "  MMDD   month and day: 1216; ?? for every month (??16) or every day of the month (12\?\?)\n"
    "  YEAR   four characters: 1874, or 18?? when the last digits are not known; optional\n"
    "  TEXT   the words of the text, joined by blanks; put -- before a text that starts like a year\n"
    "  --weekday N   a weekday line, listed only on that weekday (1 Sunday .. 7 Saturday) and only for\n"
    "                today's date: \"add --weekday 2 KALVO.OWN R 12?? Team meeting\" is every Monday in December\n"
    "A text too wide for one line goes on in continuation lines.\n"
    "Exit status: 0 added, 2 bad arguments or a file that cannot be read or written.\n";

constexpr std::string_view kImportHelp =
    "Usage: kalvo-db import FILE... --into DIR [--type S|B|R|auto] [--dry-run]\n"
    "Reads entries in the calendar file format of the BSD calendar program (the files of Debian's\n"
    "calendar package under /usr/share/calendar): \"MM/DD\" or \"Mon DD\", a TAB and the text; a line that\n"
    "starts with a TAB goes on with the entry before it and becomes a continuation line. A trailing year\n"
    "such as \", 1959\" goes into the year columns. C comments, # lines (#include, #ifndef, ...), LANG= and\n"
    "other NAME=value lines and blank lines are skipped and counted; a line that cannot be read (a movable\n"
    "date, a weekday, '*') is reported and left out. The entries are merged into DIR's month files\n"
    "KALVO.JAN .. KALVO.DEC, which are created when missing, and every file touched is left in canonical\n"
    "form (the old one kept as FILE.bak). An entry whose first line is already in the file is not added\n"
    "again, so importing a file twice adds nothing the second time.\n"
    "  --type T    the type of the lines: S (the default), B, R, or auto: B for a line that says someone\n"
    "              was born (the word \"born\"), S for the others\n"
    "  --dry-run   tell what would be added, and change nothing\n"
    "Exit status: 0 all read, 1 lines that could not be read (the rest is imported), 2 bad usage or a file\n"
    "that cannot be read or written.\n";

int Worst(int a, ToolStatus b) { return std::max(a, static_cast<int>(b)); }

int UsageError(ToolOutput& output, std::string_view command, const std::string& message) {
  output.Err += "kalvo-db: " + message + "\n";
  output.Err += "Try 'kalvo-db " + std::string(command) + (command.empty() ? "" : " ") + "--help'.\n";
  return static_cast<int>(ToolStatus::Failed);
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

std::string Plural(int n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    joined += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return joined;
}

// The header line of a file that the tool creates.
std::string HeaderFor(const std::string& path) {
  int month = MonthOfFileName(path);
  if (month != 0) return "!Events in history for " + std::string(calendar::MonthNames[month]);
  if (BaseName(path) == "KALVO.OWN") return "!Personal Birthdays, Reminders & Important Dates";
  return "!Events";
}

// An event file read for rewriting: its bytes, and its parts unless it cannot be rewritten.
struct LoadedFile {
  bool Existed = false;
  std::string Bytes;
  RawFile Raw;
  EventFileParts Parts;
};

// Reads a file that is about to be rewritten; false after an error has been told.
bool LoadForRewrite(const std::string& path, bool create, LoadedFile& file, ToolOutput& output, int& status) {
  file.Existed = PathExists(path);
  if (!file.Existed && create) {
    file.Parts.Headers.push_back(HeaderFor(path));
    return true;
  }
  if (int error = ReadWholeFile(path, file.Bytes); error != 0) {
    output.Err += "kalvo-db: cannot read " + path + ": " + ErrorText(error) + "\n";
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  file.Raw = SplitRawLines(file.Bytes);
  if (file.Raw.BytesAfterCtrlZ) {
    output.Err += path + ":" + std::to_string(file.Raw.CtrlZLine) +
                  ": error: a Ctrl-Z before the end of the file; the program never reads what follows it, and "
                  "kalvo-db cannot tell whether that is entries or rubbish: remove the Ctrl-Z or what follows "
                  "it by hand; the file is left as it is\n";
    status = Worst(status, ToolStatus::Findings);
    return false;
  }
  file.Parts = PartsOf(file.Raw);
  return true;
}

// Writes a file's new bytes, keeping the old ones as FILE.bak; false after an error has been told.
bool Store(const std::string& path, const LoadedFile& file, const std::string& bytes, ToolOutput& output,
           int& status) {
  if (int error = ReplaceFile(path, bytes, file.Existed ? &file.Bytes : nullptr); error != 0) {
    output.Err += "kalvo-db: cannot write " + path + ": " + ErrorText(error) + "; the file is as it was\n";
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  return true;
}

// What a rewrite into canonical form changes, in words.
std::vector<std::string> ChangesOf(const LoadedFile& file) {
  std::vector<std::string> changes;
  int ends = 0;
  for (const RawLine& line : file.Raw.Lines) ends += line.End != LineEnd::CrLf ? 1 : 0;
  if (ends > 0) changes.push_back(Plural(ends, "line end", "line ends") + " to CR LF");
  std::vector<std::string> sorted = file.Parts.Events;
  SortEvents(sorted);
  int moved = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) moved += sorted[i] != file.Parts.Events[i] ? 1 : 0;
  if (moved > 0) changes.push_back(Plural(moved, "line", "lines") + " into key order");
  int closing = file.Parts.ClosingLines;
  const std::vector<RawLine>& lines = file.Raw.Lines;
  bool at_end = lines.size() >= 2 && lines[lines.size() - 1].Text == kClosingLine &&
                lines[lines.size() - 2].Text == kClosingLine;
  if (closing < 2) changes.push_back(Plural(2 - closing, "closing line", "closing lines") + " added");
  if (closing > 2) changes.push_back(Plural(closing - 2, "extra closing line", "extra closing lines") + " dropped");
  if (closing >= 2 && !at_end) changes.push_back("the closing lines moved to the end");
  if (changes.empty()) changes.push_back("the layout of the lines made canonical");
  return changes;
}

int Check(const std::vector<std::string>& args, ToolOutput& output) {
  std::vector<std::string> files;
  bool names_only = false;  // after --, a word that starts with '-' is a file's name
  for (const std::string& arg : args) {
    if (!names_only && IsHelp(arg)) {
      output.Out += kCheckHelp;
      return static_cast<int>(ToolStatus::Clean);
    }
    if (!names_only && arg == "--") {
      names_only = true;
    } else if (!names_only && arg.size() > 1 && arg[0] == '-') {
      return UsageError(output, "check", "unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return UsageError(output, "check", "check needs at least one FILE");
  int status = 0, total = 0, with_findings = 0, unreadable = 0;
  for (const std::string& path : files) {
    std::string bytes;
    std::vector<events::LineBuffer> lines;
    int error = ReadWholeFile(path, bytes);
    bool through_layer = FitsStreamName(path);
    if (error == 0 && through_layer) error = ReadAsProgram(path, lines);
    if (error != 0) {
      output.Err += "kalvo-db: cannot read " + path + ": " + ErrorText(error) + "\n";
      status = Worst(status, ToolStatus::Failed);
      ++unreadable;
      continue;
    }
    std::vector<Finding> findings = CheckEventFile(path, bytes, through_layer ? &lines : nullptr);
    for (const Finding& finding : findings) {
      output.Out += path + ":" + std::to_string(finding.Line) + ": warning: " + finding.Message + "\n";
    }
    total += static_cast<int>(findings.size());
    if (!findings.empty()) {
      ++with_findings;
      status = Worst(status, ToolStatus::Findings);
    }
  }
  int checked = static_cast<int>(files.size()) - unreadable;
  std::string summary = "kalvo-db check: " + Plural(checked, "file", "files") + " checked, ";
  summary += total == 0 ? "no findings" : Plural(total, "finding", "findings") + " in " + std::to_string(with_findings);
  if (unreadable > 0) summary += ", " + Plural(unreadable, "file", "files") + " not read";
  output.Out += summary + "\n";
  return status;
}

int Fix(const std::vector<std::string>& args, ToolOutput& output) {
  bool dry_run = false;
  std::vector<std::string> files;
  bool names_only = false;  // after --, a word that starts with '-' is a file's name
  for (const std::string& arg : args) {
    if (!names_only && IsHelp(arg)) {
      output.Out += kFixHelp;
      return static_cast<int>(ToolStatus::Clean);
    }
    if (names_only) {
      files.push_back(arg);
    } else if (arg == "--") {
      names_only = true;
    } else if (arg == "--dry-run" || arg == "-n") {
      dry_run = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(output, "fix", "unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return UsageError(output, "fix", "fix needs at least one FILE");
  int status = 0;
  for (const std::string& path : files) {
    LoadedFile file;
    if (!LoadForRewrite(path, false, file, output, status)) continue;
    std::string canonical = CanonicalBytes(file.Parts);
    if (canonical == file.Bytes) {
      output.Out += path + ": already canonical, left as it is\n";
      continue;
    }
    std::string changes = Joined(ChangesOf(file));
    if (dry_run) {
      output.Out += path + ": would change: " + changes + "\n";
    } else if (Store(path, file, canonical, output, status)) {
      output.Out += path + ": changed: " + changes + "; the old file is " + path + ".bak\n";
    }
  }
  return status;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "1216", "??16", "12??": the date columns, or the reason they are refused.
std::string ReadDateArgument(const std::string& arg, std::string& date) {
  if (arg.size() != 4) return "MMDD must be four characters, not \"" + arg + "\"";
  PairForm month_form = FormOf(arg[0], arg[1]), day_form = FormOf(arg[2], arg[3]);
  if (month_form == PairForm::Bad || day_form == PairForm::Bad) {
    return "MMDD \"" + arg + "\" must hold two digits or ?? for the month and for the day";
  }
  if (month_form == PairForm::Wildcard && day_form == PairForm::Wildcard) {
    return "MMDD \"" + arg + "\" has wildcards for both month and day, and such a line matches no date";
  }
  int month = month_form == PairForm::Number ? (arg[0] - '0') * 10 + (arg[1] - '0') : 0;
  int day = day_form == PairForm::Number ? (arg[2] - '0') * 10 + (arg[3] - '0') : 0;
  if (month_form == PairForm::Number && (month < 1 || month > 12)) return "there is no month " + arg.substr(0, 2);
  if (day_form == PairForm::Number && day > (month == 0 ? 31 : DaysIn(month))) {
    return "there is no day " + arg.substr(2) + (month == 0 ? "" : " in " + std::string(calendar::MonthNames[month]));
  }
  date = arg;
  return "";
}

// "1874" or "18??": the year columns, with blanks for the unknown digits as the file writes them.
bool ReadYearArgument(const std::string& arg, std::string& year) {
  if (arg.size() != 4 || !IsDigit(arg[0]) || !IsDigit(arg[1])) return false;
  bool unknown = false;
  for (std::size_t i = 2; i < 4; ++i) {
    if (arg[i] == '?') {
      unknown = true;
    } else if (!IsDigit(arg[i]) || unknown) {
      return false;
    }
  }
  year = arg;
  std::replace(year.begin(), year.end(), '?', ' ');
  return true;
}

int Add(const std::vector<std::string>& args, ToolOutput& output) {
  std::vector<std::string> words;
  std::string weekday;
  bool text_only = false;  // after --, every word belongs to the text
  bool year_ends = false;  // a -- stands where the year could
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!text_only && IsHelp(arg)) {
      output.Out += kAddHelp;
      return static_cast<int>(ToolStatus::Clean);
    }
    if (!text_only && arg == "--") {
      text_only = true;
      year_ends = words.size() == 3;
      continue;
    }
    if (!text_only && words.size() < 3 && (arg == "--weekday" || arg.rfind("--weekday=", 0) == 0)) {
      if (arg == "--weekday" && i + 1 >= args.size()) return UsageError(output, "add", "--weekday needs a day 1..7");
      weekday = arg == "--weekday" ? args[++i] : arg.substr(10);
      continue;
    }
    if (!text_only && words.size() < 3 && arg.size() > 1 && arg[0] == '-') {
      return UsageError(output, "add", "unknown option '" + arg + "'");
    }
    words.push_back(arg);
  }
  if (words.size() < 4) return UsageError(output, "add", "add needs FILE TYPE MMDD and a TEXT");
  const std::string& path = words[0];
  NewEntry entry;
  if (words[1].size() != 1 || std::string_view("BRS*").find(words[1][0]) == std::string_view::npos) {
    return UsageError(output, "add", "TYPE must be B, R, S or *, not \"" + words[1] + "\"");
  }
  entry.Type = words[1][0];
  if (std::string reason = ReadDateArgument(words[2], entry.Date); !reason.empty()) {
    return UsageError(output, "add", reason);
  }
  std::size_t text_from = 3;
  if (words.size() > 4 && !year_ends && ReadYearArgument(words[3], entry.Year)) {
    text_from = 4;
  }
  std::string text;
  for (std::size_t i = text_from; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
  if (text.empty()) return UsageError(output, "add", "the TEXT is empty");
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return UsageError(output, "add", "the TEXT holds a control character (a line end, TAB or Ctrl-Z)");
    }
  }
  entry.Texts.push_back(text);
  if (!weekday.empty()) {
    if (weekday.size() != 1 || weekday[0] < '1' || weekday[0] > '7') {
      return UsageError(output, "add", "--weekday must be 1 (Sunday) .. 7 (Saturday), not \"" + weekday + "\"");
    }
    entry.Flag = weekday[0];
  }
  int file_month = MonthOfFileName(path);
  int line_month = FormOf(entry.Date[0], entry.Date[1]) == PairForm::Number ? std::stoi(entry.Date.substr(0, 2)) : 0;
  if (file_month != 0 && line_month != 0 && line_month != file_month) {
    std::array<char, 9> home = events::MonthFileNameFor(line_month);
    return UsageError(output, "add", "the program reads " + std::string(BaseName(path)) + " only for days of " +
                                         std::string(calendar::MonthNames[file_month]) + "; a line of " +
                                         std::string(calendar::MonthNames[line_month]) + " belongs in " +
                                         std::string(home.data(), home.size()) + " or KALVO.OWN");
  }

  int status = 0;
  LoadedFile file;
  if (!LoadForRewrite(path, true, file, output, status)) return status;
  std::string before = CanonicalBytes(file.Parts);
  std::vector<std::string> lines = FormatEntry(entry);
  // A continuation line has no weekday of its own and would be listed on every day of the entry.
  if (entry.Flag != ' ' && lines.size() > 1) {
    return UsageError(output, "add", "a weekday line must fit on one line: the TEXT may be 245 characters at most");
  }
  EventFileParts parts = file.Parts;
  for (const std::string& line : lines) parts.Events.push_back(line);
  std::string bytes = CanonicalBytes(parts);
  if (!Store(path, file, bytes, output, status)) return status;

  // Where the new line landed: the last of the lines equal to it, as the sort keeps them in order.
  int number = 0, at = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find(kLineEnd, start);
    ++at;
    if (std::string_view(bytes).substr(start, end - start) == lines.front()) number = at;
    start = end + kLineEnd.size();
  }
  output.Out += path + ":" + std::to_string(number) + ": added \"" + lines.front() + "\"";
  if (lines.size() > 1) output.Out += " and " + Plural(static_cast<int>(lines.size()) - 1, "continuation line", "continuation lines");
  output.Out += "\n";
  if (!file.Existed) {
    output.Out += path + ": created, with the header line \"" + file.Parts.Headers.front() + "\" and the closing lines\n";
  } else {
    if (before != file.Bytes) output.Out += path + ": also changed: " + Joined(ChangesOf(file)) + "\n";
    output.Out += path + ": the old file is " + path + ".bak\n";
  }
  return status;
}

int Import(const std::vector<std::string>& args, ToolOutput& output) {
  std::vector<std::string> files;
  std::string into, type = "S";
  bool dry_run = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsHelp(arg)) {
      output.Out += kImportHelp;
      return static_cast<int>(ToolStatus::Clean);
    }
    auto value = [&](std::string_view name, std::string& target) {
      if (arg == name) {
        if (i + 1 >= args.size()) return false;
        target = args[++i];
        return true;
      }
      target = arg.substr(name.size() + 1);
      return true;
    };
    if (arg == "--into" || arg.rfind("--into=", 0) == 0) {
      if (!value("--into", into)) return UsageError(output, "import", "--into needs a DIR");
    } else if (arg == "--type" || arg.rfind("--type=", 0) == 0) {
      if (!value("--type", type)) return UsageError(output, "import", "--type needs S, B, R or auto");
    } else if (arg == "--dry-run" || arg == "-n") {
      dry_run = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(output, "import", "unknown option '" + arg + "'");
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) return UsageError(output, "import", "import needs at least one FILE");
  if (into.empty()) return UsageError(output, "import", "import needs --into DIR");
  if (type != "S" && type != "B" && type != "R" && type != "auto") {
    return UsageError(output, "import", "--type must be S, B, R or auto, not \"" + type + "\"");
  }
  if (!IsDirectory(into)) return UsageError(output, "import", into + " is no directory");

  int status = 0;
  std::map<int, std::vector<std::vector<std::string>>> by_month;  // the lines of each entry, by month
  for (const std::string& path : files) {
    std::string bytes;
    if (int error = ReadWholeFile(path, bytes); error != 0) {
      output.Err += "kalvo-db: cannot read " + path + ": " + ErrorText(error) + "\n";
      status = Worst(status, ToolStatus::Failed);
      continue;
    }
    CalendarRead read = ReadCalendarText(bytes);
    for (const UnreadLine& unread : read.Unread) {
      output.Out += path + ":" + std::to_string(unread.Line) + ": warning: cannot read this line (" +
                    unread.Reason + "); it is not imported\n";
      status = Worst(status, ToolStatus::Findings);
    }
    for (const CalendarEntry& source : read.Entries) {
      NewEntry entry;
      entry.Type = type == "auto" ? (SaysBorn(source) ? 'B' : 'S') : type[0];
      entry.Date = (source.Month < 10 ? "0" : "") + std::to_string(source.Month) + (source.Day < 10 ? "0" : "") +
                   std::to_string(source.Day);
      entry.Year = source.Year;
      entry.Texts = source.Texts;
      by_month[source.Month].push_back(FormatEntry(entry));
    }
    output.Out += path + ": " + Plural(static_cast<int>(read.Entries.size()), "entry", "entries") + " read; skipped " +
                  Plural(read.CommentLines, "comment line", "comment lines") + ", " +
                  Plural(read.DirectiveLines, "# line", "# lines") + ", " +
                  Plural(read.SettingLines, "LANG= line", "LANG= lines") + " and " +
                  Plural(read.BlankLines, "blank line", "blank lines") + "; " +
                  Plural(static_cast<int>(read.Unread.size()), "line", "lines") + " not read\n";
  }

  for (const auto& [month, entries] : by_month) {
    std::array<char, 9> name = events::MonthFileNameFor(month);
    std::string path = into + "/" + std::string(name.data(), name.size());
    LoadedFile file;
    if (!LoadForRewrite(path, true, file, output, status)) continue;
    std::multiset<std::string> present(file.Parts.Events.begin(), file.Parts.Events.end());
    EventFileParts parts = file.Parts;
    int added = 0, already = 0, lines = 0;
    for (const std::vector<std::string>& entry : entries) {
      if (present.count(entry.front()) != 0) {
        ++already;
        continue;
      }
      ++added;
      lines += static_cast<int>(entry.size());
      parts.Events.insert(parts.Events.end(), entry.begin(), entry.end());
    }
    std::string bytes = CanonicalBytes(parts);
    std::string report = path + ": " + (dry_run ? "would add " : "added ") + Plural(added, "entry", "entries") +
                         " (" + Plural(lines, "line", "lines") + ")";
    if (already > 0) report += ", " + Plural(already, "entry", "entries") + " already there";
    if (bytes == file.Bytes) {
      output.Out += report + "; left as it is\n";
      continue;
    }
    if (!dry_run && !Store(path, file, bytes, output, status)) continue;
    if (!file.Existed) {
      report += dry_run ? "; would create it" : "; created it";
    } else if (!dry_run) {
      report += "; the old file is " + path + ".bak";
    }
    output.Out += report + "\n";
  }
  return status;
}

}  // namespace

int RunKalvoDb(const std::vector<std::string>& args, ToolOutput& output) {
  if (args.empty()) {
    output.Err += kToolHelp;
    return static_cast<int>(ToolStatus::Failed);
  }
  const std::string& command = args.front();
  std::vector<std::string> rest(args.begin() + 1, args.end());
  if (IsHelp(command) || command == "help") {
    output.Out += kToolHelp;
    return static_cast<int>(ToolStatus::Clean);
  }
  if (command == "check") return Check(rest, output);
  if (command == "fix") return Fix(rest, output);
  if (command == "add") return Add(rest, output);
  if (command == "import") return Import(rest, output);
  return UsageError(output, "", "unknown command '" + command + "'");
}

int KalvoDbMain(const std::vector<std::string>& args) {
  IgnoreBrokenPipe();
  ToolOutput output;
  int status = RunKalvoDb(args, output);
  // A report that cannot be written is a failed run, even when every file came out right.
  if (WriteAll(1, output.Out) != 0) status = Worst(status, ToolStatus::Failed);
  WriteAll(2, output.Err);
  return status;
}

}  // namespace kalvo::db
