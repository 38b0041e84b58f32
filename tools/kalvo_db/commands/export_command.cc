/*
 * Turns event files into one iCalendar text and sends it to standard output or to a file.
 * RunExport settles the sources, reads all of them into memory, converts them in one call and only
 * then writes, so a source that cannot be read stops the run before any output. For a named target
 * WriteCalendar first follows links and asks EventFileAt whether an event file would be hit, then
 * either writes into an existing device or FIFO or replaces the file as a whole. The report goes
 * wherever it cannot mix with the calendar.
 */
#include "commands/export_command.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "files/data_directory.h"
#include "entries/entry.h"
#include "events/event_format.h"
#include "files/file_store.h"
#include "formats/ical_export.h"
#include "system/directories.h"
#include "system/whole_files.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kExportHelp =
    "Usage: kalvo-db export [--ics] [--all] [FILE...] [-o OUT]\n"
    "Writes the entries of the event files as one iCalendar file (.ics) that\n"
    "calendar apps take in: a dated entry as a yearly all-day event on its day, an\n"
    "every-month or every-day entry as a monthly or daily one, a weekday line as a\n"
    "weekly one within its month. The summary is the entry as the listing prints it\n"
    "(\"In 1770 ...\"), the section is its category, and the same entry has the same\n"
    "UID in every export, so that an app updates it rather than adding it twice.\n"
    "Comments ('*' lines) and header lines are left out. Texts are taken as UTF-8;\n"
    "a line that is not is read as code page 437 and counted. Without FILE: your\n"
    "dates, KALVO.OWN of the data directory the listing program reads (KALVO; else\n"
    "the current directory, your own data directory or the installed database).\n"
    "  --all      the month files KALVO.JAN .. KALVO.DEC of that directory too (the\n"
    "             events in history: thousands of them)\n"
    "  --ics      write iCalendar (the default, and the only format there is)\n"
    "  -o OUT     write to OUT instead of standard output: a file, made or replaced\n"
    "             whole, never an event file; or a device or a FIFO (/dev/null, a\n"
    "             pipe), written as it stands; - and /dev/stdout are standard output\n"
    "Exit status: 0 written, 2 bad usage or a file that cannot be read or written.\n";

// An empty last field makes a flag. "--ics" is accepted so that it can be spelled out, but
// RunExport never asks for it, since the output is the same without it.
constexpr OptionRule kExportOptions[] = {
    {"--ics", "", ""},
    {"--all", "", ""},
    {"--output", "-o", "-o needs a file name"},
};

// Gives each refusal of this command the same form and its exit status.
ToolStatus Failed(ToolOutput& output, const std::string& message) { return UsageError(output, "export", message); }

// Whether a file's name is that of an event file (KALVO.JAN .. KALVO.DEC, KALVO.OWN), in any case.
bool HasEventFileName(const std::string& path) {
  std::string name(BaseName(path));
  // The parameter is an unsigned char because toupper is undefined for negative values, which a
  // plain char can hold for bytes beyond ASCII.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  return MonthOfFileName(name) != 0 || name == events::kOwnFileName;
}

// The event files of a data directory that are there: with all, the month files first; the
// personal file.
std::vector<std::string> FilesOf(const std::string& dir, bool all) {
  std::vector<std::string> files;
  // Without all the condition fails at once, so only the personal file is looked for.
  for (int month = 1; month <= 12 && all; ++month) {
    std::string path = dir + "/" + MonthFileName(month);
    if (system::PathExists(path)) files.push_back(path);
  }
  std::string own = dir + "/" + std::string(events::kOwnFileName);
  if (system::PathExists(own)) files.push_back(own);
  return files;
}

// Why the export may not go to out, empty when it may: an event file, by its name or as one of the
// files of the data directory or those exported (a link or a second name of one).
std::string EventFileAt(const std::string& out, const std::string& real, const std::vector<std::string>& sources,
                        const std::string& dir) {
  // Names are tested before existence, so export does not create a new KALVO.JAN either. Both ends
  // of a link count: "cal.ics" that leads to KALVO.OWN is refused by its real name.
  if (HasEventFileName(out) || HasEventFileName(real)) {
    return out + " is named as an event file: export never puts a calendar in place of one; name another file "
                 "(kalvo.ics)";
  }
  system::FileIdentity target;
  // A target that does not exist cannot be a second name of anything. An error is passed over here
  // because WriteCalendar asks for the identity again and reports it.
  if (system::IdentityOf(out, target) != 0 || !target.Exists) return "";
  std::vector<std::string> files = sources;
  // Covers the month files even when only the personal file is exported, so that a link to one of
  // them is caught as well. With FILEs on the command line dir is empty, and only those FILEs are
  // compared.
  if (!dir.empty()) {
    std::vector<std::string> all = FilesOf(dir, true);
    files.insert(files.end(), all.begin(), all.end());
  }
  for (const std::string& file : files) {
    system::FileIdentity source;
    // Compares the files themselves and not their paths, so a hard link "cal.ics" to an event file
    // is found although neither of its names gives it away.
    if (system::IdentityOf(file, source) == 0 && source == target) {
      return out + " is the event file " + file + " under another name: export never puts a calendar in place of "
                   "one; name another file (kalvo.ics)";
    }
  }
  return "";
}

// Writes the calendar to out: a device or a FIFO as it stands, any other file whole, as the
// rewriting commands write, never half and never through another user's link. false after the
// reason has been told.
bool WriteCalendar(const std::string& out, const std::string& text, const std::vector<std::string>& sources,
                   const std::string& dir, ToolOutput& output) {
  std::string real;
  // Has put its reason into the error output when it fails, so nothing is added here.
  if (!FollowOwnLinks(out, real, output.Err)) return false;
  // Must come before both ways of writing below, since either could destroy an event file's
  // contents.
  if (std::string refusal = EventFileAt(out, real, sources, dir); !refusal.empty()) {
    output.Err += "kalvo-db: " + refusal + "; nothing was written\n";
    return false;
  }
  system::FileIdentity target;
  if (int error = system::IdentityOf(out, target); error != 0) {
    output.Err += "kalvo-db: cannot write " + out + ": " + ErrorText(error) + "\n";
    return false;
  }
  // Replacing a device or a FIFO by a new file would remove it from its place, so the bytes are
  // written into it. Regular files, directories and names not yet in use go on to the steps below.
  if (target.Exists && !target.Regular && !target.Directory) {
    if (int error = system::WriteToExisting(out, text); error != 0) {
      output.Err += "kalvo-db: cannot write " + out + ": " + ErrorText(error) + "\n";
      return false;
    }
    return true;
  }
  system::HeldFile held;
  std::string notes;
  TakeOptions take;
  // Lets the export go to a name that does not exist yet.
  take.Create = true;
  std::string err;
  // ReplaceHeld runs only when the file was taken; a failure of either one leaves its reason in
  // err.
  bool written = TakeForRewrite(out, take, held, err, notes) && ReplaceHeld(held, text, false, err);
  // Passed on in both outcomes, since notes may have been made before a later step failed.
  output.Out += notes;
  output.Err += err;
  if (!err.empty() && err.back() != '\n') output.Err += "\n";
  return written;
}

ToolStatus RunExport(const Arguments& args, ToolOutput& output) {
  std::vector<std::string> files = args.Operands;
  std::string out = args.Value("--output", "");
  bool all = args.Has("--all");
  // FILEs and "--all" each decide the whole list of sources, so giving both is refused rather than
  // merged.
  if (all && !files.empty()) return Failed(output, "--all exports the files of the data directory: give FILEs or --all");
  std::string dir;  // without FILEs: the data directory exported from
  if (files.empty()) {
    // Stays empty when FILEs are given, which EventFileAt and the report both use to tell the two
    // cases apart.
    dir = DataDirectoryToRead().Dir;
    files = FilesOf(dir, all);
    if (files.empty()) {
      return Failed(output, all ? "no event files (KALVO.JAN .. KALVO.DEC, KALVO.OWN) in " + dir
                                : "no personal file KALVO.OWN in " + dir +
                                      " (kalvo-db add puts your dates there; --all exports the month files too)");
    }
  }
  // Each source keeps its path beside its bytes, and all are loaded before the conversion starts.
  // With three files of which the second is unreadable, nothing is exported, not even the first.
  std::vector<ExportSource> sources;
  for (const std::string& path : files) {
    ExportSource source{path, ""};
    if (int error = system::ReadWholeFile(path, source.Bytes); error != 0) {
      output.Err += "kalvo-db: cannot read " + path + ": " + ErrorText(error) + "; nothing is exported\n";
      return ToolStatus::Failed;
    }
    sources.push_back(std::move(source));
  }
  ExportedCalendar calendar = ExportICalendar(sources, std::time(nullptr));
  // An empty name, as from "--output=", counts as none given. "/dev/stdout" is caught here by its
  // spelling and so does not pass through WriteCalendar.
  bool to_stdout = out.empty() || out == "-" || out == "/dev/stdout";
  std::string from = Plural(static_cast<int>(files.size()), "file", "files");
  // One file is named by its path, several by their directory: "1 file (DIR/KALVO.OWN)" but "13
  // files (the event files of DIR)". FILEs from the command line are only counted.
  if (!dir.empty()) from += files.size() == 1 ? " (" + files.front() + ")" : " (the event files of " + dir + ")";
  std::string report = "kalvo-db export: " + Plural(calendar.Events, "event", "events") + " from " + from + " to " +
                       (to_stdout ? std::string("standard output") : out);
  // Entries left out, converted lines and blanked characters are told but do not change the exit
  // status.
  if (calendar.LeftOut > 0) {
    report += "; " + Plural(calendar.LeftOut, "entry", "entries") + " left out, whose date the listing never shows";
  }
  report += "\n";
  if (calendar.ConvertedLines > 0) {
    report += "kalvo-db export: " + Plural(calendar.ConvertedLines, "line was", "lines were") +
              " not UTF-8 and converted from code page 437\n";
  }
  if (calendar.BlankedControls > 0) {
    report += "kalvo-db export: " + Plural(calendar.BlankedControls, "control character", "control characters") +
              " (such as ESC) written as blanks, which iCalendar has no place for\n";
  }
  if (to_stdout) {
    output.Out += calendar.Text;
    output.Err += report;  // standard output holds the calendar
    return ToolStatus::Clean;
  }
  // The report follows only after the write succeeded, so it does not claim a file that was not
  // written. The sources go along for the comparison with the target.
  if (!WriteCalendar(out, calendar.Text, files, dir, output)) return ToolStatus::Failed;
  output.Out += report;
  return ToolStatus::Clean;
}

}  // namespace

// The rules set no limit on where options may stand, so "export my.txt -o cal.ics" reads the same
// as with the option first.
const Command kExportCommand = {"export", kExportHelp, {kExportOptions}, RunExport};

}  // namespace kalvo::db
