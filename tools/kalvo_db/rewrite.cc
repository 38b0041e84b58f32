/*
 * Carries a file through a rewrite: load it and split it into parts, decide whether its path may
 * be written, put the new bytes in place. The caller changes the parts between these steps. A step
 * that returns false has already told the error and raised the status, so the caller only has to
 * stop. What was loaded is kept to the end, since Store hands over the old bytes and ChangesOf
 * looks at the old lines.
 */
#include "rewrite.h"

#include "calendar/run_date.h"
#include "command.h"
#include "events/event_format.h"
#include "file_store.h"
#include "installed_files.h"
#include "system/data_places.h"

namespace kalvo::db {

std::string HeaderFor(const std::string& path) {
  int month = MonthOfFileName(path);
  // Month 0 means the name is no month file's, so MonthNames is indexed only with a real month.
  if (month != 0) return "!Events in history for " + std::string(calendar::MonthNames[month]);
  if (BaseName(path) == events::kOwnFileName) return "!Personal Birthdays, Reminders & Important Dates";
  return "!Events";
}

bool GuardInstalled(const std::string& path, bool own_copy, bool dry_run, ToolOutput& output, int& status) {
  InstalledCheck check = ExamineForInstalled(path, system::InstalledDatabaseDirectory());
  if (check.Role == InstalledRole::Replaced) {
    output.Err += "kalvo-db: warning: " + path +
                  " is a file of the installed database: a reinstall replaces this file; keep your own entries in "
                  "KALVO.OWN\n";
  }
  // Only a link into the database can be refused; a Replaced file gets its warning and may still
  // be written.
  if (check.Role != InstalledRole::LinkInto) return true;
  if (!own_copy) {
    output.Err += "kalvo-db: " + path + " is a link into the installed database (" + check.Target +
                  "), which kalvo-db never writes through: keep your own entries in KALVO.OWN, or give " +
                  std::string(kOwnCopyOption) + " to make " + path + " a file of your own first; nothing changed\n";
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  // A dry run returns true without making the copy, so the caller's report goes on as in a real
  // run.
  if (dry_run) {
    output.Out += path + ": would first become a file of your own, copied from " + check.Target + "\n";
    return true;
  }
  if (int error = MakeOwnCopy(path); error != 0) {
    output.Err += "kalvo-db: cannot make " + path + " a file of your own: " + ErrorText(error) + "; nothing changed\n";
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  output.Out += path + ": now a file of your own, copied from " + check.Target +
                "; upgrades of the installed database no longer reach it\n";
  return true;
}

bool LoadForRewrite(const std::string& path, bool create, LoadedFile& file, ToolOutput& output, int& status) {
  file.Existed = PathExists(path);
  // A missing file without create falls through to ReadWholeFile, whose error is then told.
  if (!file.Existed && create) {
    file.Parts.Headers.push_back(HeaderFor(path));
    return true;
  }
  if (int error = ReadWholeFile(path, file.Bytes); error != 0) {
    TellCannotRead(output, path, error);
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

bool Store(const std::string& path, const LoadedFile& file, const std::string& bytes, ToolOutput& output,
           int& status) {
  // The null pointer tells a missing file from an empty one, since Bytes is empty in both cases.
  if (int error = ReplaceFile(path, bytes, file.Existed ? &file.Bytes : nullptr); error != 0) {
    output.Err += "kalvo-db: cannot write " + path + ": " + ErrorText(error) + "; the file is as it was\n";
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  return true;
}

std::vector<std::string> ChangesOf(const LoadedFile& file) {
  std::vector<std::string> changes;
  int ends = 0;
  for (const RawLine& line : file.Raw.Lines) ends += line.End != LineEnd::CrLf ? 1 : 0;
  if (ends > 0) changes.push_back(Plural(ends, "line end", "line ends") + " to CR LF");
  std::vector<std::string> sorted = file.Parts.Events;
  SortEvents(sorted);
  int moved = 0;
  // Counts the positions whose line differs, not the lines that had to move: C, A, B sorted to A,
  // B, C counts 3 though only C is out of place.
  for (std::size_t i = 0; i < sorted.size(); ++i) moved += sorted[i] != file.Parts.Events[i] ? 1 : 0;
  if (moved > 0) changes.push_back(Plural(moved, "line", "lines") + " into key order");
  int closing = file.Parts.ClosingLines;
  const std::vector<RawLine>& lines = file.Raw.Lines;
  // The size is tested first because size() - 2 would wrap around on a file of fewer than two
  // lines.
  bool at_end = lines.size() >= 2 && lines[lines.size() - 1].Text == kClosingLine &&
                lines[lines.size() - 2].Text == kClosingLine;
  // One closing line found gives "1 closing line added", four give "2 extra closing lines
  // dropped"; a drop and a move to the end can both be listed.
  if (closing < 2) changes.push_back(Plural(2 - closing, "closing line", "closing lines") + " added");
  if (closing > 2) changes.push_back(Plural(closing - 2, "extra closing line", "extra closing lines") + " dropped");
  if (closing >= 2 && !at_end) changes.push_back("the closing lines moved to the end");
  if (changes.empty()) changes.push_back("the layout of the lines made canonical");
  return changes;
}

}  // namespace kalvo::db
