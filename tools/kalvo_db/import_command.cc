/*
 * Merges entries from BSD calendar files into the month files of one directory. RunImport checks
 * the whole command line first, then reads every source into a map keyed by month, and only then
 * opens the month files, so each of them is loaded, merged and stored once however many sources
 * feed it. A source or month file that fails does not stop the rest: the steps share one output
 * and one status, which Worst only ever raises.
 */
#include "import_command.h"

#include <algorithm>
#include <array>
#include <map>

#include "calendar_import.h"
#include "event_lines.h"
#include "events/event_files.h"
#include "file_store.h"
#include "rewrite.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kImportHelp =
    "Usage: kalvo-db import FILE... --into DIR [--type S|B|R|auto] [--dry-run]\n"
    "                        [--own-copy]\n"
    "Reads entries in the calendar file format of the BSD calendar program (the\n"
    "files of Debian's calendar package under /usr/share/calendar): \"MM/DD\" or\n"
    "\"Mon DD\", a TAB and the text; a line that starts with a TAB goes on with the\n"
    "entry before it and becomes a continuation line. A trailing year such as\n"
    "\", 1959\" goes into the year columns. C comments, # lines (#include, #ifndef,\n"
    "...), LANG= and other NAME=value lines and blank lines are skipped and counted;\n"
    "a line that cannot be read (a movable date, a weekday, '*') is reported and\n"
    "left out. The entries are merged into DIR's month files KALVO.JAN ..\n"
    "KALVO.DEC, which are created when missing, and every file touched is left in\n"
    "canonical form (the old one kept as FILE.bak). An entry whose first line is\n"
    "already in the file is not added again, so importing a file twice adds nothing\n"
    "the second time.\n"
    "  --type T    the type of the lines: auto (the default): B for an entry that\n"
    "              says someone was born (the word \"born\"), S for the others; or\n"
    "              S, B or R for every line\n"
    "  --dry-run   tell what would be added, and change nothing\n"
    "  --own-copy  make a month file that is a link into the installed database (as\n"
    "              kalvo-db init makes them) a file of your own first; upgrades\n"
    "              then no longer reach it\n"
    "Exit status: 0 all read, 1 lines that could not be read (the rest is\n"
    "imported), 2 bad usage or a file that cannot be read or written.\n";

constexpr OptionRule kImportOptions[] = {
    {"--into", "", "--into needs a DIR"},
    {"--type", "", "--type needs S, B, R or auto"},
    {"--dry-run", "-n", ""},
    {kOwnCopyOption, "", ""},
};

// The lines of each entry read, by month.
using EntriesByMonth = std::map<int, std::vector<std::vector<std::string>>>;

// The event-file lines of one calendar entry.
std::vector<std::string> LinesOf(const CalendarEntry& source, const std::string& type) {
  NewEntry entry;
  // type[0] is enough because RunImport lets through only "auto" and the three one-letter types.
  // Under "auto" each entry is judged by itself, so one source can give both B and S entries.
  entry.Type = type == "auto" ? (SaysBorn(source) ? 'B' : 'S') : type[0];
  // Both numbers are padded to two digits, so March 7 becomes "0307".
  entry.Date = (source.Month < 10 ? "0" : "") + std::to_string(source.Month) + (source.Day < 10 ? "0" : "") +
               std::to_string(source.Day);
  entry.Year = source.Year;
  entry.Texts = source.Texts;
  return FormatEntry(entry);
}

// Reads one calendar file into by_month and tells what was read and skipped.
void ReadSource(const std::string& path, const std::string& type, EntriesByMonth& by_month, ToolOutput& output,
                int& status) {
  std::string bytes;
  // An unreadable source adds no entries, yet the run goes on with the next one and ends as
  // Failed.
  if (int error = ReadWholeFile(path, bytes); error != 0) {
    TellCannotRead(output, path, error);
    status = Worst(status, ToolStatus::Failed);
    return;
  }
  CalendarRead read = ReadCalendarText(bytes);
  // Unread lines are told in the report, not among the errors, and raise the status to Findings; a
  // Failed from an earlier source stays.
  for (const UnreadLine& unread : read.Unread) {
    output.Out += path + ":" + std::to_string(unread.Line) + ": warning: cannot read this line (" + unread.Reason +
                  "); it is not imported\n";
    status = Worst(status, ToolStatus::Findings);
  }
  // Indexing creates the month on its first entry, so a month without entries is not in the map
  // and its file is never opened.
  for (const CalendarEntry& source : read.Entries) by_month[source.Month].push_back(LinesOf(source, type));
  output.Out += path + ": " + Plural(static_cast<int>(read.Entries.size()), "entry", "entries") + " read; skipped " +
                Plural(read.CommentLines, "comment line", "comment lines") + ", " +
                Plural(read.DirectiveLines, "# line", "# lines") + ", " +
                Plural(read.SettingLines, "LANG= line", "LANG= lines") + " and " +
                Plural(read.BlankLines, "blank line", "blank lines") + "; " +
                Plural(static_cast<int>(read.Unread.size()), "line", "lines") + " not read\n";
}

// Merges one month's entries into its file under DIR and tells what came of it.
void MergeMonth(const std::string& into, int month, const std::vector<std::vector<std::string>>& entries,
                bool dry_run, bool own_copy, ToolOutput& output, int& status) {
  std::array<char, 9> name = events::MonthFileNameFor(month);
  // A name such as KALVO.JAN fills all nine chars and leaves no room for a closing zero, so the
  // length is passed along.
  std::string path = into + "/" + std::string(name.data(), name.size());
  LoadedFile file;
  if (!LoadForRewrite(path, true, dry_run, file, output, status)) return;
  // A sorted list of views, not a tree of copies: the file is held once.
  std::vector<std::string_view> present = file.Parts.Events;
  // binary_search needs sorted input; sorting this list apart leaves the order in Parts.Events as
  // it was loaded.
  std::sort(present.begin(), present.end());
  EventFileParts& parts = file.Parts;
  int added = 0, already = 0, lines = 0;
  for (const std::vector<std::string>& entry : entries) {
    // Only the first line is compared: an entry whose first line is there but whose continuation
    // lines differ counts as already there, and those lines are not merged.
    if (std::binary_search(present.begin(), present.end(), std::string_view(entry.front()))) {
      ++already;
      continue;
    }
    ++added;
    lines += static_cast<int>(entry.size());
    parts.Events.insert(parts.Events.end(), entry.begin(), entry.end());
  }
  std::string bytes = CanonicalBytes(parts);
  // The report names the file itself: the end of the user's own link, or the own copy made of it.
  const std::string& real = file.Held.Path;
  std::string report = std::string(dry_run ? "would add " : "added ") + Plural(added, "entry", "entries") + " (" +
                       Plural(lines, "line", "lines") + ")";
  if (already > 0) report += ", " + Plural(already, "entry", "entries") + " already there";
  // Whole files are compared, so a file with nothing added is still rewritten if its layout was
  // not canonical. The test stands before GuardInstalled so that a link into the installed
  // database is neither refused nor copied when nothing would change.
  if (bytes == file.Held.Bytes) {
    output.Out += real + ": " + report + "; left as it is\n";
    return;
  }
  // The guard comes before Store because an own copy has to be in place before anything is
  // written. It runs in a dry run too, so a refusal shows there as well.
  if (!GuardInstalled(file, own_copy, dry_run, output, status)) return;
  if (!dry_run && !Store(file, bytes, output, status)) return;
  if (!file.Held.Existed) {
    report += dry_run ? "; would create it" : "; created it";
  } else if (!dry_run) {
    report += "; the old file is " + real + ".bak";
  }
  output.Out += real + ": " + report + "\n";
}

int RunImport(const Arguments& args, ToolOutput& output) {
  std::string into = args.Value("--into", ""), type = args.Value("--type", "auto");
  if (args.Operands.empty()) return UsageError(output, "import", "import needs at least one FILE");
  if (into.empty()) return UsageError(output, "import", "import needs --into DIR");
  if (type != "S" && type != "B" && type != "R" && type != "auto") {
    return UsageError(output, "import", "--type must be S, B, R or auto, not \"" + type + "\"");
  }
  if (!IsDirectory(into)) return UsageError(output, "import", into + " is no directory");
  int status = 0;
  EntriesByMonth by_month;
  for (const std::string& path : args.Operands) ReadSource(path, type, by_month, output, status);
  for (const auto& [month, entries] : by_month) {
    MergeMonth(into, month, entries, args.Has("--dry-run"), args.Has(kOwnCopyOption), output, status);
  }
  return status;
}

}  // namespace

// The extern declaration in import_command.h gives this const external linkage; without that
// include it would be local to this file.
const Command kImportCommand = {"import", kImportHelp, {kImportOptions}, RunImport};

}  // namespace kalvo::db
