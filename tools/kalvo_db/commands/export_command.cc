#include "commands/export_command.h"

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
    "Usage: kalvo-db export --ics [FILE...] [-o OUT]\n"
    "Writes the entries of the event files as one iCalendar file (.ics) that\n"
    "calendar apps take in: a dated entry as a yearly all-day event on its day, an\n"
    "every-month or every-day entry as a monthly or daily one, a weekday line as a\n"
    "weekly one within its month. The summary is the entry as the listing prints it\n"
    "(\"In 1770 ...\"), the section is its category, and the same entry has the same\n"
    "UID in every export, so that an app updates it rather than adding it twice.\n"
    "Comments ('*' lines) and header lines are left out. Texts are taken as UTF-8;\n"
    "a line that is not is read as code page 437 and counted. Without FILE:\n"
    "KALVO.JAN .. KALVO.DEC and KALVO.OWN of the data directory the listing program\n"
    "reads (KALVO; else the current directory, your own data directory or the\n"
    "installed database).\n"
    "  --ics      write iCalendar (the only format there is)\n"
    "  -o OUT     write to OUT instead of standard output\n"
    "Exit status: 0 written, 2 bad usage or a file that cannot be read or written.\n";

constexpr OptionRule kExportOptions[] = {
    {"--ics", "", ""},
    {"--output", "-o", "-o needs a file name"},
};

ToolStatus Failed(ToolOutput& output, const std::string& message) { return UsageError(output, "export", message); }

// The event files of a data directory that are there, month files first.
std::vector<std::string> FilesOf(const std::string& dir) {
  std::vector<std::string> files;
  for (int month = 1; month <= 12; ++month) {
    std::string path = dir + "/" + MonthFileName(month);
    if (system::PathExists(path)) files.push_back(path);
  }
  std::string own = dir + "/" + std::string(events::kOwnFileName);
  if (system::PathExists(own)) files.push_back(own);
  return files;
}

ToolStatus RunExport(const Arguments& args, ToolOutput& output) {
  std::vector<std::string> files = args.Operands;
  std::string out = args.Value("--output", "");
  bool ics = args.Has("--ics");
  if (!ics) return Failed(output, "export needs --ics, the format to write");
  if (files.empty()) {
    std::string dir = DataDirectoryToRead();
    files = FilesOf(dir);
    if (files.empty()) return Failed(output, "no event files (KALVO.JAN .. KALVO.DEC, KALVO.OWN) in " + dir);
  }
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
  std::string report = "kalvo-db export: " + Plural(calendar.Events, "event", "events") + " from " +
                       Plural(static_cast<int>(files.size()), "file", "files") + " to " +
                       (out.empty() || out == "-" ? std::string("standard output") : out);
  if (calendar.LeftOut > 0) {
    report += "; " + Plural(calendar.LeftOut, "entry", "entries") + " left out, whose date the listing never shows";
  }
  report += "\n";
  if (calendar.ConvertedLines > 0) {
    report += "kalvo-db export: " + Plural(calendar.ConvertedLines, "line was", "lines were") +
              " not UTF-8 and converted from code page 437\n";
  }
  if (out.empty() || out == "-") {
    output.Out += calendar.Text;
    output.Err += report;  // standard output holds the calendar
    return ToolStatus::Clean;
  }
  // Written as the rewriting commands write: never half, never through another user's link.
  system::HeldFile held;
  std::string err, notes;
  TakeOptions take;
  take.Create = true;
  if (!TakeForRewrite(out, take, held, err, notes) || !ReplaceHeld(held, calendar.Text, false, err)) {
    output.Err += err;
    if (!err.empty() && err.back() != '\n') output.Err += "\n";
    return ToolStatus::Failed;
  }
  output.Out += notes;
  output.Out += report;
  return ToolStatus::Clean;
}

}  // namespace

const Command kExportCommand = {"export", kExportHelp, {kExportOptions}, RunExport};

}  // namespace kalvo::db
