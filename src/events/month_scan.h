#pragma once
// The fast month scan: the pass over a run of month lines that the listing would turn away on
// their date columns alone, done on the month buffer at once instead of a record at a time.
// The steps per line stay inline here: they are what a large month file spends its time on.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "events/event_files.h"

namespace kalvo::events {

// Where the month buffer's text stops: the first Ctrl-Z after Position, or Fill. Found once per
// buffer; NextRecord forgets it whenever its general step may refill. Inline: NextRecord's fast
// step asks for it on every record.
inline const char* MonthTextEnd(EventsState& events) {
  if (events.MonthTextEnd == nullptr) {
    TextStream& stream = events.MonthFile;
    const char* begin = stream.Buffer + stream.Position;
    const char* fill = stream.Buffer + stream.Fill;
    const void* ctrl_z = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(fill - begin));
    events.MonthTextEnd = ctrl_z != nullptr ? static_cast<const char*>(ctrl_z) : fill;
  }
  return events.MonthTextEnd;
}

// MonthCrs, marked if they are not yet; false when the month buffer is larger than they cover.
bool MarkMonthCrs(EventsState& events);

// Passes in one go over the month lines that NextRecord would deliver one after another and the
// listing would turn away on their key columns alone: `turned_away(columns)` reads columns 1-10
// of a line where they lie and says whether the record is refused. A line is passed over
// only when it wins the comparison, it and the next line hold 10 to 255 characters, and the next
// line with its CR, LF and one more byte lies in the buffer before any Ctrl-Z, so that no refill,
// no end of file and no look at the own file can happen on the way. Afterwards MonthLine,
// MonthKey and the stream stand where the single steps would leave them, and CurrentLine holds
// the last line passed over as NextRecord would have delivered it; `examine(CurrentLine)` is then
// called on it, as the listing examines every record delivered: each line passed over is turned
// away, so the last one's examination is the only one whose effects remain.
// What the single steps would have left past both the tenth position and the length of these
// two lines is not written, as nothing ever reads there (keys and tests stop at ten, copies and
// prints at the length). Returns how many lines it passed over.
template <typename TurnedAway, typename Examine>
std::size_t PassOverMonthLines(EventsState& events, TurnedAway turned_away, Examine examine) {
  TextStream& stream = events.MonthFile;
  if (events.MonthLine.Length < kKeyWidth) return 0;
  if (!MarkMonthCrs(events)) return 0;
  const char* end = events.MonthTextEnd;
  const std::uint64_t* crs = events.MonthCrs.data();
  const char* ahead = events.MonthLine.Chars.data();  // the look-ahead line's text
  std::size_t ahead_length = events.MonthLine.Length;
  const char* next = stream.Buffer + stream.Position;  // where the line after it starts
  const char* last = nullptr;
  std::size_t last_length = 0;
  std::size_t passed = 0;
  // The look-ahead's key is its first ten characters while the pass lasts; MonthKey gets the
  // last one at the end.
  while (next != end && KeyAtMost(ahead, events.OwnKey.data())) {
    if (!turned_away(ahead)) break;
    // The CRs of the 128 bytes from next, out of the marks: nearly every line ends among them,
    // and a line that does not is found by a scan.
    auto at = static_cast<std::size_t>(next - stream.Buffer);
    const std::uint64_t* word = crs + at / 64;
    unsigned shift = at % 64;
    std::uint64_t near = word[0] >> shift | word[1] << 1 << (63 - shift);
    std::uint64_t far = word[1] >> shift | word[2] << 1 << (63 - shift);
    std::uint64_t first = near != 0 ? near : far;
    const char* cr = nullptr;
    if (first != 0) {
      // The top bit changes no count of a word with a CR, and spares the test for zero.
      cr = next + std::countr_zero(first | std::uint64_t{1} << 63) + (near != 0 ? 0 : 64);
    } else {
      cr = static_cast<const char*>(std::memchr(next, '\r', static_cast<std::size_t>(end - next)));
      if (cr == nullptr) break;
    }
    auto length = static_cast<std::size_t>(cr - next);
    if (length < kKeyWidth || length > events.MonthLine.Chars.size()) break;
    const char* after = cr + 1;
    if (after != end && *after == '\n') ++after;
    if (after == end) break;
    last = ahead;
    last_length = ahead_length;
    ahead = next;
    ahead_length = length;
    next = after;
    ++passed;
  }
  if (passed == 0) return 0;
  LineBuffer& current = events.CurrentLine;  // first, while `last` may still be MonthLine itself
  CopyPositions(current.Chars.data(), last, last_length);
  current.Length = static_cast<std::uint8_t>(last_length);
  CopyPositions(events.MonthLine.Chars.data(), ahead, ahead_length);
  events.MonthLine.Length = static_cast<std::uint8_t>(ahead_length);
  std::memcpy(events.MonthKey.data(), ahead, kKeyWidth);
  stream.Position = static_cast<std::uint16_t>(next - stream.Buffer);
  examine(current);
  return passed;
}

}  // namespace kalvo::events
