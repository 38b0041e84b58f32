/*
 * Implements the import command in two phases: every input is read and turned into event-file
 * lines grouped by target path, and only then are those groups merged into the files. RunImport
 * checks the arguments, picks a reader for each input and collects the results in one
 * EntriesByFile map; MergeInto then loads a target, drops entries it already has and stores the
 * result. Because nothing is written during the reading phase, a usage error found there leaves
 * the data directory untouched. One ToolStatus travels by reference or through Worst across both
 * phases, so the exit status reflects the worst thing that happened to any input or target.
 */
#include "commands/import_command.h"

#include <algorithm>
#include <map>
#include <set>

#include "formats/calendar_import.h"
#include "files/data_directory.h"
#include "entries/entry.h"
#include "entries/event_lines.h"
#include "events/event_format.h"
#include "formats/foreign_import.h"
#include "files/rewrite.h"
#include "system/directories.h"
#include "system/whole_files.h"

namespace kalvo::db {

namespace {

// The values of --type are spelled out here, in the option table's message and in RunImport's test
// and its error text; a new value has to go into all of them.
constexpr std::string_view kImportHelp =
    "Usage: kalvo-db import FILE... [--into DIR] [--type T] [--dry-run] [--own-copy]\n"
    "Brings entries into the event files. Each FILE is read by what it holds:\n"
    "- an address book (vCard 2.1, 3.0 or 4.0, .vcf, as phones, Google Contacts,\n"
    "  Apple Contacts, Nextcloud and Thunderbird export it): each BDAY becomes a B\n"
    "  entry \"NAME born\", each anniversary (ANNIVERSARY and the names Outlook,\n"
    "  Evolution, KDE, Android and Apple give it) an R entry \"NAME anniversary\",\n"
    "  another date under a label an R entry \"NAME: LABEL\", with the year when\n"
    "  the card gives one (1604 and 0000, which address books write for no year,\n"
    "  are none); a line that is no property is passed over;\n"
    "- a calendar (iCalendar, .ics, or one event saved without its calendar):\n"
    "  each event on its day on the local clock (TZ); an event of one day becomes\n"
    "  an entry with its year, one of several days (up to 14) an entry a day, a\n"
    "  yearly one an entry on its day (B, with the year it began, when its summary\n"
    "  names a birthday or it comes from a birthday calendar; R otherwise), a\n"
    "  monthly one an entry on its day of every month, a weekly one a weekday line\n"
    "  for each month it covers; a rule that ended before today and an event the\n"
    "  files cannot hold (every second week, the last Friday) are reported and left\n"
    "  out, a rule that ends later or has exceptions is imported as its rule with a\n"
    "  warning;\n"
    "- a calendar file of the BSD calendar program (Debian's /usr/share/calendar):\n"
    "  \"MM/DD\" or \"Mon DD\", a TAB and the text; a line that starts with a TAB goes\n"
    "  on with the entry before it. A trailing year such as \", 1959\" goes into the\n"
    "  year columns. C comments, # lines, NAME=value lines and blank lines are\n"
    "  skipped and counted; a line that cannot be read (a movable date, a weekday,\n"
    "  '*') is reported and left out.\n"
    "Address books and calendars go into KALVO.OWN of DIR, by default the data\n"
    "directory the listing program reads (KALVO; else the current directory or your\n"
    "own data directory; the installed database only when --into names it);\n"
    "calendar files go into DIR's month files and need --into. Files are created\n"
    "when missing, and every file touched is left in canonical form (the old one\n"
    "kept as FILE.bak). An entry that is there already, under any type, is not\n"
    "added again (the same days, year and text: R01??    2 is R01      2), so\n"
    "importing a file twice, or what export wrote, adds nothing the second time;\n"
    "a text too wide for one line goes on in continuation lines.\n"
    "  --into DIR  the data directory to fill\n"
    "  --type T    the type of a calendar file's lines: auto (the default): B for\n"
    "              an entry that says someone was born (the word \"born\"), S for\n"
    "              the others; or S, B or R for every line; vcard or ics: read\n"
    "              every FILE as an address book or a calendar\n"
    "  --dry-run   tell what would be added, and change nothing\n"
    "  --own-copy  make a file that is a link into the installed database (as\n"
    "              kalvo-db init makes them) a file of your own first; upgrades\n"
    "              then no longer reach it\n"
    "Exit status: 0 all read, 1 lines, dates or events left out or imported with a\n"
    "warning (the rest is imported), 2 bad usage, out of memory, or a file that\n"
    "cannot be read, written or taken in (then nothing of it is imported).\n";

// The last field is the message for a missing value; it is empty for the options RunImport asks
// about with Has instead of Value.
constexpr OptionRule kImportOptions[] = {
    {"--into", "", "--into needs a DIR"},
    {"--type", "", "--type needs S, B, R, auto, vcard or ics"},
    {"--dry-run", "-n", ""},
    {kOwnCopyOption, "", ""},
};

// The lines of each entry read, by the file they go into.
using EntriesByFile = std::map<std::string, std::vector<std::vector<std::string>>>;

// The event-file lines of one calendar entry.
std::vector<std::string> LinesOf(const CalendarEntry& source, const std::string& type) {
  NewEntry entry;
  // Taking the first character is enough because only auto, S, B and R get this far: RunImport
  // sends every file to the foreign reader when the type is vcard or ics. With auto, the text
  // decides entry by entry, so one file can yield both B and S lines.
  entry.Type = type == "auto" ? (SaysBorn(source) ? 'B' : 'S') : type[0];
  entry.Date = DateColumnsOf(source.Month, source.Day);
  entry.Year = source.Year;
  entry.Texts = source.Texts;
  return FormatEntry(entry);
}

// Reads one calendar file's entries into the month files of into and tells what was read and skipped.
void ReadCalendarFile(const std::string& path, std::string_view bytes, const std::string& type,
                      const std::string& into, EntriesByFile& by_file, ToolOutput& output, ToolStatus& status) {
  CalendarRead read = ReadCalendarText(bytes);
  // An unreadable line costs only itself: it raises the status to at least Findings, and the
  // entries that could be read are still collected below.
  for (const UnreadLine& unread : read.Unread) {
    output.Err += path + ":" + std::to_string(unread.Line) + ": warning: cannot read this line (" + unread.Reason +
                  "); it is not imported\n";
    status = Worst(status, ToolStatus::Findings);
  }
  for (const CalendarEntry& source : read.Entries) {
    // The key is the full target path, so entries for one month from several input files gather in
    // one list and that month file is rewritten once.
    by_file[into + "/" + MonthFileName(source.Month)].push_back(LinesOf(source, type));
  }
  // The entry count is what was read, before MergeInto drops those already present, so it can be
  // higher than the number later reported as added.
  output.Out += path + ": " + Plural(static_cast<int>(read.Entries.size()), "entry", "entries") + " read; skipped " +
                Plural(read.CommentLines, "comment line", "comment lines") + ", " +
                Plural(read.DirectiveLines, "# line", "# lines") + ", " +
                Plural(read.SettingLines, "LANG= line", "LANG= lines") + " and " +
                Plural(read.BlankLines, "blank line", "blank lines") + "; " +
                Plural(static_cast<int>(read.Unread.size()), "line", "lines") + " not read\n";
}

// The entries of the month files of dir for the months that new entries of the personal file name.
std::set<std::string, std::less<>> EntriesInMonthFiles(const std::string& dir,
                                                       const std::vector<std::vector<std::string>>& entries) {
  // A set, so that each month file is read once however many new entries fall in that month.
  std::set<int> months;
  for (const std::vector<std::string>& entry : entries) {
    // Relies on every entry having at least one line; an empty list here would make front()
    // undefined.
    const std::string& line = entry.front();
    if (line.size() > 2 && FormOf(line[1], line[2]) == PairForm::Number) {
      int month = std::stoi(line.substr(1, 2));
      // Two digits can still be 00 or 13 to 99, for which there is no month file to look in.
      if (month >= 1 && month <= 12) months.insert(month);
    }
  }
  std::set<std::string, std::less<>> present;
  for (int month : months) {
    std::string bytes;
    // A month file that cannot be read simply contributes no keys; the import goes on as if it
    // held nothing.
    if (system::ReadWholeFile(dir + "/" + MonthFileName(month), bytes) != 0) continue;
    for (std::string_view line : PartsOf(SplitRawLines(bytes)).Events) present.insert(SameEntryKey(line, month));
  }
  return present;
}

// Merges entries into one file and tells what came of it. An entry is there already when the file
// holds the same entry (SameEntryKey), whatever its type; for the personal file (with dir) also
// when the month file of its month holds it; and an entry read twice is added once.
void MergeInto(const std::string& path, const std::string& dir, const std::vector<std::vector<std::string>>& entries,
               bool dry_run, bool own_copy, ToolOutput& output, ToolStatus& status) {
  LoadedFile file;
  if (!LoadForRewrite(path, true, dry_run, file, output, status)) return;
  int file_month = MonthOfFileName(path);
  // These keys are taken before anything is appended, so they describe only what the file held
  // when loaded. Repeats within this run are caught by the separate set added. The sort is
  // required by binary_search below.
  std::vector<std::string> present;
  present.reserve(file.Parts.Events.size());
  for (std::string_view line : file.Parts.Events) present.push_back(SameEntryKey(line, file_month));
  std::sort(present.begin(), present.end());
  std::set<std::string, std::less<>> elsewhere = dir.empty() ? std::set<std::string, std::less<>>{}
                                                             : EntriesInMonthFiles(dir, entries);
  std::set<std::string, std::less<>> added;
  // A reference, so the entries appended below change the loaded file's own parts, which
  // CanonicalBytes then turns into the new contents.
  EventFileParts& parts = file.Parts;
  int count = 0, already = 0, lines = 0;
  for (const std::vector<std::string>& entry : entries) {
    std::string key = SameEntryKey(entry.front(), file_month);
    // The order of the tests matters: the key is moved from in the last one, so it may be reached
    // only after the other two have used it. If the same entry comes twice in one run, the first
    // insert succeeds and is added, the second returns false and counts as already there.
    if (std::binary_search(present.begin(), present.end(), key) || elsewhere.count(key) != 0 ||
        !added.insert(std::move(key)).second) {
      ++already;
      continue;
    }
    ++count;
    lines += static_cast<int>(entry.size());
    // All lines of an entry go in together and in order, which keeps continuation lines directly
    // behind the line they continue.
    parts.Events.insert(parts.Events.end(), entry.begin(), entry.end());
  }
  std::string bytes = CanonicalBytes(parts);
  // The report names the file itself: the end of the user's own link, or the own copy made of it.
  const std::string& real = file.Held.Path;
  std::string report = std::string(dry_run ? "would add " : "added ") + Plural(count, "entry", "entries") + " (" +
                       Plural(lines, "line", "lines") + ")";
  if (already > 0) report += ", " + Plural(already, "entry", "entries") + " already there";
  // The bytes are compared, not the count of new entries. A file to which nothing is added is
  // still rewritten when its present form is not the canonical one; only an exact match is left
  // alone.
  if (bytes == file.Held.Bytes) {
    output.Out += real + ": " + report + "; left as it is\n";
    return;
  }
  // The guard has to pass before Store, so a refusal ends here with the file unwritten. It runs in
  // a dry run too, while Store is skipped. The report is printed last, so "added" is never claimed
  // for a file whose storing failed.
  if (!GuardInstalled(file, own_copy, dry_run, output, status)) return;
  if (!dry_run && !Store(file, bytes, output, status)) return;
  // The backup is mentioned only when there was an old file and it was really replaced; a dry run
  // on an existing file adds neither remark.
  if (!file.Held.Existed) {
    report += dry_run ? "; would create it" : "; created it";
  } else if (!dry_run) {
    report += "; the old file is " + real + ".bak";
  }
  output.Out += real + ": " + report + "\n";
}

ToolStatus RunImport(const Arguments& args, ToolOutput& output) {
  std::string into = args.Value("--into", ""), type = args.Value("--type", "auto");
  if (args.Operands.empty()) return UsageError(output, "import", "import needs at least one FILE");
  if (type != "S" && type != "B" && type != "R" && type != "auto" && type != "vcard" && type != "ics") {
    return UsageError(output, "import", "--type must be S, B, R, auto, vcard or ics, not \"" + type + "\"");
  }
  // Address books and calendars go into the personal file of the directory the program reads,
  // when that is not the installed database.
  std::string dir = into;
  // The directory is looked up only when --into is absent. The variable into stays empty in that
  // case, which is how the loop below knows to refuse calendar files.
  if (into.empty() && !DataDirectoryToWrite("import", dir, output)) return ToolStatus::Failed;
  if (!system::IsDirectory(dir)) return UsageError(output, "import", dir + " is no directory");
  std::string own = dir + "/" + std::string(events::kOwnFileName);
  ToolStatus status = ToolStatus::Clean;
  EntriesByFile by_file;
  for (const std::string& path : args.Operands) {
    std::string bytes;
    // An input that cannot be read makes the final status at least Failed but does not stop the
    // run; the remaining files are still read and merged.
    if (int error = system::ReadWholeFile(path, bytes); error != 0) {
      TellCannotRead(output, path, error);
      status = Worst(status, ToolStatus::Failed);
      continue;
    }
    // The types vcard and ics override what the content looks like. S, B, R and auto leave the
    // choice to FormatOfContent and matter only for calendar files.
    ImportFormat format = type == "vcard" ? ImportFormat::VCard
                          : type == "ics" ? ImportFormat::ICalendar
                                          : FormatOfContent(bytes);
    if (format != ImportFormat::Calendar) {
      // Indexing the map creates the list for the personal file even if the reader adds nothing to
      // it, hence the test for empty lists before merging.
      status = Worst(status, ReadForeignFile(path, bytes, format, by_file[own], output));
    } else if (into.empty()) {
      // Returning from inside the loop also discards what earlier inputs contributed, since no
      // merge has begun yet.
      return UsageError(output, "import", "import needs --into DIR for a calendar file");
    } else {
      ReadCalendarFile(path, bytes, type, into, by_file, output, status);
    }
  }
  for (const auto& [path, entries] : by_file) {
    if (entries.empty()) continue;
    // Only the personal file is given dir, which makes MergeInto compare it with the month files
    // as well; a month file is compared with itself alone.
    MergeInto(path, path == own ? dir : "", entries, args.Has("--dry-run"), args.Has(kOwnCopyOption), output, status);
  }
  return status;
}

}  // namespace

// The header's extern declaration is what gives this constant external linkage; a const at
// namespace scope would otherwise be visible in this source file only.
const Command kImportCommand = {"import", kImportHelp, {kImportOptions}, RunImport};

}  // namespace kalvo::db
