#include "commands/add_command.h"

#include "entries/entry.h"
#include "entries/event_lines.h"
#include "events/event_format.h"
#include "files/data_directory.h"
#include "files/rewrite.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kAddHelp =
    "Usage: kalvo-db add [--weekday N] [--own-copy] [FILE] TYPE MMDD [YEAR] TEXT...\n"
    "Inserts one line at its sorted place in FILE, by default KALVO.OWN of the data\n"
    "directory the listing program reads (not the installed database: name it to\n"
    "write there). FILE is created with a header line and the closing lines when it\n"
    "does not exist; the rest of the file is put in canonical form as fix does, and\n"
    "the old file is kept as FILE.bak. A first word that is a TYPE is the TYPE:\n"
    "write a FILE called B, R, S or * as ./B.\n"
    "  TYPE   B (birthday), R (thing to remember), S (event in history) or *\n"
    "         (never printed)\n"
    "  MMDD   month and day: 1216; ?? for every month (??16) or every day of the\n"
    "         month (12\?\?)\n"
    "  YEAR   four characters: 1874, or 18?? when the last digits are not known;\n"
    "         optional\n"
    "  TEXT   the words of the text, joined by blanks; put -- before a text that\n"
    "         starts like a year\n"
    "  --weekday N   a weekday line, listed only on that weekday (1 Sunday ..\n"
    "                7 Saturday) and only for today's date:\n"
    "                \"add --weekday 2 R '12\?\?' Team meeting\" is every Monday in\n"
    "                December\n"
    "  --own-copy    make FILE, a link into the installed database, a file of your\n"
    "                own first (upgrades then no longer reach it)\n"
    "A text too wide for one line goes on in continuation lines.\n"
    "A file with bytes after a Ctrl-Z is left alone: mend it by hand first.\n"
    "Exit status: 0 added, 1 the file left alone, 2 bad arguments or a file that\n"
    "cannot be read or written.\n";

// Whether a word is a TYPE, which tells that no FILE comes before it.
bool IsType(std::string_view word) {
  return word.size() == 1 && std::string_view("BRS*").find(word[0]) != std::string_view::npos;
}

// Where TYPE stands: first, or after the FILE.
std::size_t TypeAt(const std::vector<std::string>& operands) {
  return !operands.empty() && IsType(operands.front()) ? 0 : 1;
}

// Options stop at MMDD, so that a TEXT may start with '-'.
std::size_t OperandsBeforeText(const std::vector<std::string>& operands) { return TypeAt(operands) + 2; }

constexpr OptionRule kAddOptions[] = {{"--weekday", "", "--weekday needs a day 1..7"}, {kOwnCopyOption, "", ""}};

// "1216", "??16", "12??": the date columns, or the reason they are refused, as check tells it of a
// line of the file.
std::string ReadDateArgument(const std::string& arg, std::string& date) {
  if (arg.size() != 4) return "MMDD must be four characters, not \"" + arg + "\"";
  DateColumns columns = ReadDateColumns(arg);
  if (!columns.Problem.empty()) return columns.Problem;
  if (!columns.MatchesADay()) return std::string(kBothWildcards);
  date = arg;
  return "";
}

// "1874" or "18??": the year columns, with blanks for the unknown digits as the file writes them.
bool ReadYearArgument(const std::string& arg, std::string& year) {
  if (!IsWrittenYear(arg)) return false;
  year = YearColumnsOf(arg);
  return true;
}

// The TEXT words joined, and the reason it is refused.
std::string ReadText(const std::vector<std::string>& words, std::size_t from, std::string& text) {
  for (std::size_t i = from; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
  if (text.empty()) return "the TEXT is empty";
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "the TEXT holds a control character (a line end, TAB or Ctrl-Z)";
    }
  }
  return "";
}

// The entry that TYPE MMDD [YEAR] TEXT... and --weekday describe, from the operand at, or the
// reason it is refused.
std::string EntryOf(const Arguments& args, std::size_t at, NewEntry& entry) {
  const std::vector<std::string>& words = args.Operands;
  if (!IsType(words[at])) return "TYPE must be B, R, S or *, not \"" + words[at] + "\"";
  entry.Type = words[at][0];
  if (std::string reason = ReadDateArgument(words[at + 1], entry.Date); !reason.empty()) return reason;
  // A -- where the year could stand makes the next word text, whatever it looks like.
  std::size_t year_at = at + 2;
  bool year_ends = args.DoubleDashAt == year_at;
  std::size_t text_from = !year_ends && ReadYearArgument(words[year_at], entry.Year) ? year_at + 1 : year_at;
  if (text_from == words.size()) {
    return "add needs a TEXT after the YEAR " + words[year_at] + "; put -- before a TEXT that starts like a year";
  }
  std::string text;
  if (std::string reason = ReadText(words, text_from, text); !reason.empty()) return reason;
  entry.Texts.push_back(text);
  if (std::string weekday = args.Value("--weekday", ""); !weekday.empty()) {
    if (weekday.size() != 1 || weekday[0] < '1' || weekday[0] > '7') {
      return "--weekday must be 1 (Sunday) .. 7 (Saturday), not \"" + weekday + "\"";
    }
    entry.Flag = weekday[0];
  }
  return "";
}

// Where the new line landed: the last of the lines equal to it, as the sort keeps them in order.
// The bytes may end in a Ctrl-Z after the last line end, and that is no line.
int LineNumberOf(const std::string& bytes, const std::string& line) {
  int number = 0, at = 0;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find(kLineEnd, start);
    if (end == std::string::npos) break;
    ++at;
    if (std::string_view(bytes).substr(start, end - start) == line) number = at;
    start = end + kLineEnd.size();
  }
  return number;
}

// Tells where the entry went and what else the rewrite did to the file; the report names the file
// itself, the end of the user's link.
void ReportAdded(const LoadedFile& file, const std::vector<std::string>& lines, const std::string& bytes,
                 const std::vector<std::string>& changes, ToolOutput& output) {
  const std::string& path = file.Held.Path;
  output.Out += path + ":" + std::to_string(LineNumberOf(bytes, lines.front())) + ": added \"" +
                Printable(lines.front()) + "\"";
  if (lines.size() > 1) {
    output.Out += " and " + Plural(static_cast<int>(lines.size()) - 1, "continuation line", "continuation lines");
  }
  output.Out += "\n";
  if (!file.Held.Existed) {
    output.Out += path + ": created, with the header line \"" + std::string(file.Parts.Headers.front()) +
                  "\" and the closing lines\n";
    return;
  }
  if (!changes.empty()) output.Out += path + ": also changed: " + Joined(changes) + "\n";
  output.Out += path + ": the old file is " + path + ".bak\n";
}

ToolStatus RunAdd(const Arguments& args, ToolOutput& output) {
  std::size_t at = TypeAt(args.Operands);
  if (args.Operands.size() < at + 3) return UsageError(output, "add", "add needs [FILE] TYPE MMDD and a TEXT");
  NewEntry entry;
  std::string problem = EntryOf(args, at, entry);
  std::string path;
  if (problem.empty() && at == 0) {
    std::string dir;
    if (!DataDirectoryToWrite("add", dir, output)) return ToolStatus::Failed;
    path = dir + "/" + std::string(events::kOwnFileName);
  } else if (at == 1) {
    path = args.Operands[0];
  }
  if (problem.empty()) problem = WrongMonthFile(path, ReadDateColumns(entry.Date).Month);
  if (!problem.empty()) return UsageError(output, "add", problem);

  ToolStatus status = ToolStatus::Clean;
  LoadedFile file;
  if (!LoadForRewrite(path, true, false, file, output, status)) return status;
  if (std::string wrong = EntryProblem(entry); !wrong.empty()) return UsageError(output, "add", wrong);
  std::vector<std::string> lines = FormatEntry(entry);
  // What else changes is told from the file as it was; the new lines then join its own, not a copy.
  std::vector<std::string> changes;
  if (file.Held.Existed && !IsCanonical(file.Parts, file.Held.Bytes)) changes = ChangesOf(file);
  file.Parts.Events.insert(file.Parts.Events.end(), lines.begin(), lines.end());
  std::string bytes = CanonicalBytes(file.Parts);
  if (!GuardInstalled(file, args.Has(kOwnCopyOption), false, output, status) ||
      !Store(file, bytes, output, status)) {
    return status;
  }
  ReportAdded(file, lines, bytes, changes, output);
  return status;
}

}  // namespace

const Command kAddCommand = {"add", kAddHelp, {kAddOptions, OperandsBeforeText}, RunAdd};

}  // namespace kalvo::db
