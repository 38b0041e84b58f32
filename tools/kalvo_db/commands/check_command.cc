/*
 * Checks event files and prints each finding as it turns up, then one summary line. RunCheck takes
 * the FILEs given or lets EventFilesOf collect those of the data directory, then hands them one by
 * one to CheckOneFile. Both helpers add to one CheckTally, from which the summary is made.
 * CheckOneFile also updates the exit status itself, while EventFilesOf leaves that to RunCheck,
 * which derives it from the tally at the end.
 */
#include "commands/check_command.h"

#include "entries/check.h"
#include "entries/entry.h"
#include "events/event_format.h"
#include "files/data_directory.h"
#include "system/directories.h"
#include "system/files.h"
#include "system/whole_files.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kCheckHelp =
    "Usage: kalvo-db check [FILE...]\n"
    "Reads each event file the way the listing program does and reports, as\n"
    "FILE:LINE: warning: MESSAGE, everything that makes an entry silently go missing\n"
    "or show in the wrong place: LF-only or mixed line ends, lines over 255\n"
    "characters, lines out of key order, missing closing lines, date columns that\n"
    "match no date, both wildcards, weekday flags that can never print, continuation\n"
    "lines that do not repeat columns 1-9, lines of another month in a month file,\n"
    "'!' lines after the first event line, a Ctrl-Z before the end and unknown type\n"
    "characters; then a byte order mark, text that is not UTF-8 (with a guess of\n"
    "its code page for fix --from-encoding) and scratch files that an interrupted\n"
    "rewrite left. A summary line follows. Without FILE: the event files of the\n"
    "data directory the program reads, and a month file missing there is a finding.\n"
    "Exit status: 0 clean, 1 findings, 2 a file could not be read.\n";

// What the summary line counts.
struct CheckTally {
  // Single findings, so one file can add many; the next field grows by at most one for each file.
  int Findings = 0;
  int FilesWithFindings = 0;
  int Unreadable = 0;
};

// Checks one file and writes its findings as they come: a large file is never held whole, nor
// are its findings. Then the scratch files beside it that an interrupted rewrite left.
void CheckOneFile(const std::string& path, ToolOutput& output, CheckTally& tally, ToolStatus& status) {
  int fd = -1;
  int found = 0;
  // Opening and reading share this error, so both failures are told and counted in the one place
  // below.
  int error = system::OpenForReading(path, fd);
  if (error == 0) {
    ByteSource source{fd};
    error = CheckStream(path, source, FitsStreamName(path), [&](const Finding& finding) {
      output.Out += path + ":" + std::to_string(finding.Line) + ": warning: " + finding.Message + "\n";
      ++found;
      Spill(output);
    });
    // Closed whether or not CheckStream failed, since only a successful open leads here.
    system::CloseFile(fd);
  }
  // A file that could not be read to its end counts as unreadable and not among the files with
  // findings, and its scratch files are not looked for.
  if (error != 0) {
    TellCannotRead(output, path, error);
    status = Worst(status, ToolStatus::Failed);
    ++tally.Unreadable;
    return;
  }
  // These count as findings of the file they lie beside: a file with no bad line but one scratch
  // file still adds one finding and one file.
  for (const std::string& scratch : system::StaleScratchFiles(path)) {
    output.Out += scratch + ": warning: a scratch file that an interrupted kalvo-db rewrite of " + path +
                  " left; the next fix, add or import of that file removes it\n";
    ++found;
  }
  tally.Findings += found;
  if (found > 0) {
    ++tally.FilesWithFindings;
    status = Worst(status, ToolStatus::Findings);
  }
}

// The event files of a data directory that are there, month files first; the month files that
// are missing there are told as the finding they are: the program stops on a day of their month.
std::vector<std::string> EventFilesOf(const std::string& dir, ToolOutput& output, CheckTally& tally) {
  std::vector<std::string> files, missing;
  for (int month = 1; month <= 12; ++month) {
    // A file that is there is kept with its full path, ready to open; a missing one only by its
    // name, because the message below already starts with the directory.
    std::string path = dir + "/" + MonthFileName(month);
    (system::PathExists(path) ? files : missing).push_back(system::PathExists(path) ? path : MonthFileName(month));
  }
  bool own = system::PathExists(dir + "/" + std::string(events::kOwnFileName));
  // Missing months are a finding only where at least one event file exists. In a directory with
  // none the list comes back empty, and RunCheck reports an error instead.
  if (!missing.empty() && (own || !files.empty())) {
    // At this point the list holds month files alone, so an empty one means that all twelve are
    // missing. The personal file must therefore be added after this message, not before.
    output.Out += dir + ": warning: " +
                  (files.empty() ? std::string("no month file (KALVO.JAN .. KALVO.DEC)") : Joined(missing) + " missing") +
                  ": the program lists nothing from this directory on a day of " +
                  (files.empty() ? "any month" : missing.size() == 1 ? "that month" : "those months") +
                  ", it stops with \"Missing\" and the file's name; kalvo-db init adds them as links to the "
                  "installed database\n";
    // One finding for the directory, however many months are missing: with three gone the tally
    // still grows by one.
    ++tally.Findings;
    ++tally.FilesWithFindings;
  }
  if (own) files.push_back(dir + "/" + std::string(events::kOwnFileName));
  return files;
}

ToolStatus RunCheck(const Arguments& args, ToolOutput& output) {
  ToolStatus status = ToolStatus::Clean;
  CheckTally tally;
  std::vector<std::string> files = args.Operands;
  std::string where;  // without FILEs: " in DIR", the data directory checked
  if (files.empty()) {
    std::string dir = DataDirectoryToRead().Dir;
    where = " in " + dir;
    // May already have written a finding and counted it in the tally, but the status is still
    // Clean after it.
    files = EventFilesOf(dir, output, tally);
    if (files.empty()) {
      output.Err += "kalvo-db: no event files (KALVO.JAN .. KALVO.DEC, KALVO.OWN) in " + dir +
                    ", the data directory the program reads; kalvo-db init makes a data directory of your own\n";
      return ToolStatus::Failed;
    }
  }
  for (const std::string& path : files) CheckOneFile(path, output, tally, status);
  // Unreadable files are named apart: of 13 files with one unreadable, the summary says 12 checked
  // and 1 not read.
  int checked = static_cast<int>(files.size()) - tally.Unreadable;
  std::string summary = "kalvo-db check: " + Plural(checked, "file", "files") + " checked" + where + ", ";
  summary += tally.Findings == 0 ? "no findings"
                                 : Plural(tally.Findings, "finding", "findings") + " in " +
                                       std::to_string(tally.FilesWithFindings);
  if (tally.Unreadable > 0) summary += ", " + Plural(tally.Unreadable, "file", "files") + " not read";
  output.Out += summary + "\n";
  // Brings in the missing month files, which so far stand only in the tally.
  if (tally.Findings > 0) status = Worst(status, ToolStatus::Findings);
  return status;
}

}  // namespace

// Without option rules, a word such as "-n" is refused as an unknown option; a file of that name
// has to follow "--".
const Command kCheckCommand = {"check", kCheckHelp, {}, RunCheck};

}  // namespace kalvo::db
