/*
 * Tells from a file's first bytes which format it holds, and turns an address book or calendar
 * app's file into the lines of new entries. The reader for the format returns entries, omissions
 * and remarks; entries that fail a last check join the omissions, the rest are formatted, and the
 * messages come out in file order. The caller's list grows only after the file has been accepted,
 * so a refused file adds nothing to it.
 */
#include "formats/foreign_import.h"

#include <algorithm>
#include <tuple>

#include "formats/content_lines.h"
#include "entries/entry.h"
#include "formats/ical_import.h"
#include "text/utf8.h"
#include "formats/vcard_import.h"
#include "system/clock.h"

namespace kalvo::db {

ImportFormat FormatOfContent(std::string_view bytes) {
  bytes = WithoutByteOrderMark(bytes);
  std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return ImportFormat::Calendar;
  // Fifteen bytes are enough for the longest marks, such as "BEGIN:VCALENDAR"; upper-casing them
  // lets "begin:vcard" match too.
  std::string head = Upper(bytes.substr(first, 15));
  if (head.rfind("BEGIN:VCARD", 0) == 0) return ImportFormat::VCard;
  // A single event or zone is saved as it stands, without its calendar around it.
  for (std::string_view begin : {"BEGIN:VCALENDAR", "BEGIN:VEVENT", "BEGIN:VTIMEZONE"}) {
    if (head.rfind(begin, 0) == 0) return ImportFormat::ICalendar;
  }
  return ImportFormat::Calendar;
}

ToolStatus ReadForeignFile(const std::string& path, std::string_view bytes, ImportFormat format,
                    std::vector<std::vector<std::string>>& entries, ToolOutput& output) {
  bool cards = format == ImportFormat::VCard;
  ForeignRead read;
  if (cards) {
    read = ReadVCards(bytes);
  } else {
    system::ClockReading now = system::ReadSystemClock();
    // Entries already collected use up part of the limit. The min keeps the unsigned subtraction
    // from wrapping: a list at or over the limit leaves room for 0.
    read = ReadICalendar(bytes, {now.Year, now.Month, now.Day}, kMaxEntriesOfAnImport - std::min(entries.size(), kMaxEntriesOfAnImport));
  }
  if (read.RefusedLine != 0) {
    output.Err += path + ":" + std::to_string(read.RefusedLine) + ": error: " + read.Refused +
                  "; nothing of this file is imported\n";
    return ToolStatus::Failed;
  }
  std::vector<std::vector<std::string>> lines_of;
  for (ImportedEntry& entry : read.Entries) {
    if (std::string wrong = EntryProblem(entry.Entry); !wrong.empty()) {
      // Joining Left here makes the entry count in the "left out" total and in the returned
      // status.
      read.Left.push_back({entry.Line, "the text of \"" + entry.Entry.Texts.front().substr(0, 40) + "...\": " + wrong});
      continue;
    }
    lines_of.push_back(FormatEntry(entry.Entry));
    entry.Entry = {};  // held once: as its lines from here on
  }
  read.Entries.clear();
  // What is left out and what is said of the rest, by their lines.
  std::vector<std::tuple<int, int, std::string>> said;
  // Only the strings are moved out; Left keeps its size, which the summary and the status still
  // need.
  for (LeftOut& left : read.Left) said.emplace_back(left.Line, 0, "warning: " + std::move(left.Why) + "; it is not imported");
  for (Remark& warning : read.Warnings) said.emplace_back(warning.Line, 1, "warning: " + std::move(warning.Text));
  for (Remark& note : read.Notes) said.emplace_back(note.Line, 2, "note: " + std::move(note.Text));
  // Orders by line, then omission, warning, note; messages equal in both keep the order they were
  // added in.
  std::stable_sort(said.begin(), said.end(), [](const auto& a, const auto& b) {
    return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
  });
  for (const auto& [line, kind, text] : said) output.Err += path + ":" + std::to_string(line) + ": " + text + "\n";
  for (std::vector<std::string>& lines : lines_of) entries.push_back(std::move(lines));
  output.Out += path + ": " + Plural(read.Items, cards ? "card" : "event", cards ? "cards" : "events") + " read, " +
                Plural(static_cast<int>(lines_of.size()), "entry", "entries") + " to import; " +
                Plural(static_cast<int>(read.Left.size()), cards ? "date" : "event", cards ? "dates" : "events") +
                " left out";
  if (read.OneOffEvents > 0) {
    output.Out += "; " + Plural(read.OneOffEvents, "one-off event", "one-off events") +
                  " will be listed every year, with the year it happened";
  }
  output.Out += "\n";
  // Notes alone still give Clean.
  return read.Left.empty() && read.Warnings.empty() ? ToolStatus::Clean : ToolStatus::Findings;
}

}  // namespace kalvo::db
