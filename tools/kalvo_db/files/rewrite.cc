/*
 * Carries an event file through a rewrite. LoadForRewrite takes the file and fills a LoadedFile,
 * GuardInstalled decides whether a link into the installed database may be rewritten, and Store
 * puts the new bytes in place. The guard needs the name that loading records, so it comes after
 * the load, and it must come before Store. ChangesOf describes the loaded state against the
 * canonical form. Refusals and failures go to output.Err and raise the status.
 */
#include "files/rewrite.h"

#include "calendar/run_date.h"
#include "entries/entry.h"
#include "files/data_directory.h"
#include "events/event_format.h"
#include "files/installed_files.h"
#include "system/data_places.h"
#include "system/whole_files.h"
#include "text/utf8.h"

namespace kalvo::db {

std::string HeaderFor(const std::string& path) {
  // Zero means that the name is no month file's; any other value indexes MonthNames directly.
  int month = MonthOfFileName(path);
  if (month != 0) return "!Events in history for " + std::string(calendar::MonthNames[month]);
  if (BaseName(path) == events::kOwnFileName) return "!Personal Birthdays, Reminders & Important Dates";
  return "!Events";
}

bool GuardInstalled(LoadedFile& file, bool own_copy, bool dry_run, ToolOutput& output, ToolStatus& status) {
  // Given is the name before links were followed. Held.Path already leads to the target, so
  // examining it would never show a link.
  const std::string& path = file.Held.Given;
  InstalledCheck check = ExamineForInstalled(path, system::InstalledDatabaseDirectory());
  if (check.Role == InstalledRole::Replaced) {
    output.Err += "kalvo-db: warning: " + path +
                  " is a file of the installed database: a reinstall replaces this file; keep your own entries in "
                  "KALVO.OWN\n";
  }
  // Replaced passes here as well: it gets a warning, not a refusal.
  if (check.Role != InstalledRole::LinkInto) return true;
  if (!own_copy) {
    output.Err += "kalvo-db: " + path + " is a link into the installed database (" + check.Target +
                  "), which kalvo-db never writes through: keep your own entries in KALVO.OWN, or give " +
                  std::string(kOwnCopyOption) + " to make " + path + " a file of your own first; nothing changed\n";
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  if (dry_run) {
    output.Out += path + ": would first become a file of your own, copied from " + check.Target + "\n";
    file.Held.Path = path;  // what the rest of the report is about: the copy there would be
    return true;
  }
  // This changes the name on disk only. Held.Path still leads to the installed file until Store
  // calls FollowOwnCopy.
  if (int error = system::ReplaceLinkWithCopy(path); error != 0) {
    output.Err += "kalvo-db: cannot make " + path + " a file of your own: " + ErrorText(error) + "; nothing changed\n";
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  output.Out += path + ": now a file of your own, copied from " + check.Target +
                "; upgrades of the installed database no longer reach it\n";
  return true;
}

bool LoadForRewrite(const std::string& path, bool create, bool dry_run, LoadedFile& file, ToolOutput& output,
                    ToolStatus& status) {
  TakeOptions options;
  options.Create = create;
  options.DryRun = dry_run;
  std::string notes;
  bool taken = TakeForRewrite(path, options, file.Held, output.Err, notes);
  // Passed on before the result is tested: scratch files may have been removed even though a later
  // step failed.
  output.Out += notes;
  if (!taken) {
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  // A new file has no lines to split: it starts with its header alone, and the counts keep their
  // defaults.
  if (!file.Held.Existed) {
    file.Parts.Headers.push_back(Keep(file.Parts, HeaderFor(path)));
    return true;
  }
  // A byte order mark is no part of the first line: the program would read it as three characters
  // of it, and a header line would be no header.
  std::string_view content = file.Held.Bytes;
  file.ByteOrderMark = HasByteOrderMark(content);
  content = WithoutByteOrderMark(content);
  // The lines are views into Held.Bytes, so those bytes must stay unchanged as long as the parts
  // are in use.
  file.Raw = SplitRawLines(content);
  if (file.Raw.BytesAfterCtrlZ) {
    output.Err += file.Held.Path + ":" + std::to_string(file.Raw.CtrlZLine) +
                  ": error: a Ctrl-Z before the end of the file; the program never reads what follows it, and "
                  "kalvo-db cannot tell whether that is entries or rubbish: remove the Ctrl-Z or what follows "
                  "it by hand; the file is left as it is\n";
    status = Worst(status, ToolStatus::Findings);
    return false;
  }
  file.Parts = PartsOf(file.Raw);
  const std::vector<RawLine>& lines = file.Raw.Lines;
  for (const RawLine& line : lines) file.OtherLineEnds += line.End != LineEnd::CrLf ? 1 : 0;
  // The size test comes first, since a shorter file has no second-last line to index. Any line
  // after the closing pair, even an empty one, makes this false.
  file.ClosingAtEnd = lines.size() >= 2 && lines[lines.size() - 1].Text == kClosingLine &&
                      lines[lines.size() - 2].Text == kClosingLine;
  // Swapping with an empty vector gives the memory back, which clear() need not do. Whatever needs
  // the raw lines has to be worked out above.
  std::vector<RawLine>().swap(file.Raw.Lines);  // the parts hold them now; a large file is held once
  return true;
}

// The order matters: FollowOwnCopy first turns the held path to the new copy, and ReplaceHeld then
// writes there. If the first fails, nothing is written.
bool Store(LoadedFile& file, const std::string& bytes, ToolOutput& output, ToolStatus& status) {
  // A link that GuardInstalled has just made a file of the user's own is written as that file.
  if (!FollowOwnCopy(file.Held, output.Err) || !ReplaceHeld(file.Held, bytes, true, output.Err)) {
    status = Worst(status, ToolStatus::Failed);
    return false;
  }
  WarnWithoutMonthFiles(file.Held.Given, output);
  return true;
}

std::vector<std::string> ChangesOf(const LoadedFile& file) {
  std::vector<std::string> changes;
  if (file.ByteOrderMark) changes.push_back("the byte order mark dropped");
  if (file.OtherLineEnds > 0) changes.push_back(Plural(file.OtherLineEnds, "line end", "line ends") + " to CR LF");
  int moved = 0;
  {
    std::vector<std::string_view> sorted = file.Parts.Events;
    SortEvents(sorted);
    // Counts positions whose line differs after sorting, not the fewest moves. With keys in the
    // order C, A, B all three positions differ, so it reports 3 lines, though moving C alone would
    // do.
    for (std::size_t i = 0; i < sorted.size(); ++i) moved += sorted[i] != file.Parts.Events[i] ? 1 : 0;
  }
  if (moved > 0) changes.push_back(Plural(moved, "line", "lines") + " into key order");
  int closing = file.Parts.ClosingLines;
  // One closing line gives "1 closing line added", and three give "1 extra closing line dropped".
  // With fewer than two, the move to the end is not mentioned.
  if (closing < 2) changes.push_back(Plural(2 - closing, "closing line", "closing lines") + " added");
  if (closing > 2) changes.push_back(Plural(closing - 2, "extra closing line", "extra closing lines") + " dropped");
  if (closing >= 2 && !file.ClosingAtEnd) changes.push_back("the closing lines moved to the end");
  // The list is never empty: differences that none of the tests above names are covered by this
  // general wording.
  if (changes.empty()) changes.push_back("the layout of the lines made canonical");
  return changes;
}

}  // namespace kalvo::db
