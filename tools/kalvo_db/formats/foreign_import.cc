#include "formats/foreign_import.h"

#include "formats/content_lines.h"
#include "entries/entry.h"
#include "formats/ical_import.h"
#include "text/utf8.h"
#include "formats/vcard_import.h"

namespace kalvo::db {

ImportFormat FormatOfContent(std::string_view bytes) {
  bytes = WithoutByteOrderMark(bytes);
  std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return ImportFormat::Calendar;
  std::string head = Upper(bytes.substr(first, 15));
  if (head.rfind("BEGIN:VCARD", 0) == 0) return ImportFormat::VCard;
  if (head.rfind("BEGIN:VCALENDAR", 0) == 0) return ImportFormat::ICalendar;
  return ImportFormat::Calendar;
}

ToolStatus ReadForeignFile(const std::string& path, std::string_view bytes, ImportFormat format,
                    std::vector<std::vector<std::string>>& entries, ToolOutput& output) {
  bool cards = format == ImportFormat::VCard;
  ForeignRead read = cards ? ReadVCards(bytes) : ReadICalendar(bytes);
  if (read.RefusedLine != 0) {
    output.Err += path + ":" + std::to_string(read.RefusedLine) + ": error: " + read.Refused +
                  "; nothing of this file is imported\n";
    return ToolStatus::Failed;
  }
  std::vector<std::vector<std::string>> lines_of;
  for (ImportedEntry& entry : read.Entries) {
    if (std::string wrong = EntryProblem(entry.Entry); !wrong.empty()) {
      read.Left.push_back({entry.Line, "the text of \"" + entry.Entry.Texts.front().substr(0, 40) + "...\": " + wrong});
      continue;
    }
    lines_of.push_back(FormatEntry(entry.Entry));
    entry.Entry = {};  // held once: as its lines from here on
  }
  read.Entries.clear();
  for (const Remark& warning : read.Warnings) {
    output.Err += path + ":" + std::to_string(warning.Line) + ": warning: " + warning.Text + "\n";
  }
  for (const LeftOut& left : read.Left) {
    output.Err += path + ":" + std::to_string(left.Line) + ": warning: " + left.Why + "; it is not imported\n";
  }
  for (std::vector<std::string>& lines : lines_of) entries.push_back(std::move(lines));
  output.Out += path + ": " + Plural(read.Items, cards ? "card" : "event", cards ? "cards" : "events") + " read, " +
                Plural(static_cast<int>(lines_of.size()), "entry", "entries") + " to import; " +
                Plural(static_cast<int>(read.Left.size()), cards ? "date" : "event", cards ? "dates" : "events") +
                " left out\n";
  return read.Left.empty() && read.Warnings.empty() ? ToolStatus::Clean : ToolStatus::Findings;
}

}  // namespace kalvo::db
