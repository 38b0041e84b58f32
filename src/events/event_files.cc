#include "events/event_files.h"

#include <cstring>

#include "events/header_cut.h"
#include "events/month_scan.h"
#include "events/shared_read.h"
#include "system/directories.h"
#include "system/fatal.h"

namespace kalvo::events {

namespace {

constexpr std::string_view kHeaderIndent = "                          ";  // as wide as the Searching text

// A read error, also one met by the end-of-file test's refill, ends the run.
bool AtEnd(TextStream& stream) {
  bool at_end = AtEndOfFile(stream);
  if (stream.IoError != 0) system::FatalErrorReport(stream.IoError);
  return at_end;
}

void ReadChecked(TextStream& stream, LineBuffer& line) {
  ReadLine(stream, line);
  if (stream.IoError != 0) system::FatalErrorReport(stream.IoError);
}

void CopyLine(const LineBuffer& from, LineBuffer& to) {
  CopyPositions(to.Chars.data(), from.Chars.data(), from.Length);
  to.Length = from.Length;
}

void TakeKey(const LineBuffer& line, MergeKey& key) { std::memcpy(key.data(), line.Chars.data(), key.size()); }

bool OwnExhausted(EventsState& events) { return !events.OwnPresent || AtEnd(events.OwnFile); }

void AdvanceMonthFile(EventsState& events) {
  if (AtEnd(events.MonthFile)) {
    events.MonthKey = EndKey;
    if (events.OwnPresent && AtEnd(events.OwnFile)) events.EndOfData = true;
    return;
  }
  ReadChecked(events.MonthFile, events.MonthLine);
  TakeKey(events.MonthLine, events.MonthKey);
  if (AtEnd(events.MonthFile)) {
    if (OwnExhausted(events)) events.EndOfData = true;
    events.MonthKey = EndKey;  // the line just read stays in MonthLine
  }
}

void AdvanceOwnFile(EventsState& events) {
  if (OwnExhausted(events)) {
    if (events.OwnPresent) events.OwnKey = EndKey;
    if (AtEnd(events.MonthFile)) events.EndOfData = true;
    return;
  }
  ReadChecked(events.OwnFile, events.OwnLine);
  TakeKey(events.OwnLine, events.OwnKey);
  bool own_at_end = AtEnd(events.OwnFile);
  if (AtEnd(events.MonthFile) && own_at_end) events.EndOfData = true;
  if (own_at_end) events.OwnKey = EndKey;
}

// Opens one event file for reading: through the shared-read driver with deny-none sharing when
// region locking works, otherwise through the ordinary open. 0 or the open's error number.
std::uint16_t OpenEventFile(TextStream& stream, std::string_view name, bool sharing_available) {
  if (!sharing_available) {
    AssignFile(stream, name);
    return OpenStream(stream, StreamMode::ModeInput);
  }
  AssignShared(stream, name);
  std::uint8_t saved = SetDosOpenMode(ShareMode);
  std::uint16_t status = OpenStream(stream, StreamMode::ModeInput);
  SetDosOpenMode(saved);
  return status;
}

using Advance = void (*)(EventsState&);

// Shows the leading "!" lines of one file, or its fallback description in their place.
// Returns how many lines it wrote.
std::size_t ShowHeaderLines(EventsState& events, LineBuffer& line, TextStream& stream, bool& shown, Advance advance,
                            std::string_view fallback, system::ConsoleOut& out) {
  if (line.Chars[0] != kHeaderMark) {
    system::WriteLine(out, fallback);
    return 1;
  }
  std::size_t lines = 0;
  while (line.Chars[0] == kHeaderMark) {
    if (shown) system::Write(out, kHeaderIndent);
    shown = true;
    if (line.Length > 0) {
      std::memmove(line.Chars.data(), line.Chars.data() + 1, line.Length - 1u);
      --line.Length;
    }
    line.Length = static_cast<std::uint8_t>(HeaderCutLength(std::string_view(line.Chars.data(), line.Length), out.Utf8));
    system::WriteLine(out, std::string_view(line.Chars.data(), line.Length));
    ++lines;
    // A last line made only of "!" leaves a stale "!" in position 1 once it has been emptied, and
    // a file already at its end cannot replace it: then an empty header line is the last one.
    // Asked before the advance, as a file that reaches its end by it has just replaced the line.
    bool stuck = line.Length == 0 && AtEnd(stream);
    advance(events);
    if (stuck) break;
  }
  return lines;
}

}  // namespace

std::array<char, 9> MonthFileNameFor(int month) {
  static_assert(kMonthFilePrefix.size() + 3 == 9);
  std::array<char, 9> name{};
  std::memcpy(name.data(), kMonthFilePrefix.data(), kMonthFilePrefix.size());
  std::string_view month_name = calendar::MonthNames[month];
  name[6] = month_name[0];
  name[7] = static_cast<char>(month_name[1] - 32);
  name[8] = static_cast<char>(month_name[2] - 32);
  return name;
}

bool HoldsMonthFile() {
  for (int month = 1; month <= 12; ++month) {
    std::array<char, 9> name = MonthFileNameFor(month);
    if (system::PathExists(std::string(name.data(), name.size()))) return true;
  }
  return false;
}

MaybeUserError OpenEventFiles(EventsState& events, const calendar::SelectedDate& selected, bool sharing_available) {
  events.MonthFileName = MonthFileNameFor(selected.Month);
  Forget(events.Scan);  // a buffer read before belongs to another opening
  std::string_view month_name(events.MonthFileName.data(), events.MonthFileName.size());
  if (OpenEventFile(events.MonthFile, month_name, sharing_available) != 0) {
    return UserError{ExitCode::MissingMonthFile, " **ERROR** Missing \"" + std::string(month_name) + "\" file"};
  }
  InstallBuffer(events.MonthFile, events.Scan.Buffer.data(), kEventBufferSize);
  AdvanceMonthFile(events);  // OwnPresent is still false here: the personal file counts as absent
  if (OpenEventFile(events.OwnFile, kOwnFileName, sharing_available) == 0) {
    events.OwnPresent = true;
    InstallBuffer(events.OwnFile, events.OwnBuffer.data(), kEventBufferSize);
    AdvanceOwnFile(events);
  } else {
    events.OwnKey = EndKey;
  }
  return std::nullopt;
}

std::size_t ShowFileHeaders(EventsState& events, const calendar::SelectedDate& selected, system::ConsoleOut& out) {
  system::Write(out, " Searching: \"");
  system::Write(out, std::string_view(events.MonthFileName.data(), events.MonthFileName.size()));
  system::Write(out, "\" - ");
  std::string month_fallback = "Basic Historical DataBase for Month of ";
  month_fallback += calendar::MonthNames[selected.Month];
  std::size_t lines = ShowHeaderLines(events, events.MonthLine, events.MonthFile, events.MonthHeaderShown,
                                      AdvanceMonthFile, month_fallback, out);
  if (events.OwnPresent) {
    system::Write(out, "       Plus \"KALVO.OWN\" - ");
    lines += ShowHeaderLines(events, events.OwnLine, events.OwnFile, events.OwnHeaderShown, AdvanceOwnFile,
                             "Personal Birthdays, Reminders & Important Dates", out);
  }
  system::EndLine(out);
  return lines;
}

void NextRecord(EventsState& events) {
  if (AtEnd(events.MonthFile)) {
    CopyLine(events.OwnLine, events.CurrentLine);
    AdvanceOwnFile(events);
  } else if (KeyAtMost(events.MonthKey, events.OwnKey) || OwnExhausted(events)) {
    // A month line whose key sorts above EndKey would never win against an exhausted personal
    // file, and the stream would never end: once the personal file is done, the month file's
    // lines are delivered in turn whatever their keys, as its own lines are once the month ends.
    CopyLine(events.MonthLine, events.CurrentLine);
    AdvanceMonthFile(events);
  } else {
    CopyLine(events.OwnLine, events.CurrentLine);
    AdvanceOwnFile(events);
  }
  if (AtEnd(events.MonthFile) && OwnExhausted(events)) events.EndOfData = true;
}

void CloseEventFiles(EventsState& events) {
  if (std::uint16_t error = CloseStream(events.MonthFile); error != 0) system::FatalErrorReport(error);
  if (events.OwnPresent) {
    if (std::uint16_t error = CloseStream(events.OwnFile); error != 0) system::FatalErrorReport(error);
  }
}

}  // namespace kalvo::events
