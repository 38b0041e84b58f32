#pragma once
// The fast month scan: the steps of the merge that take a month line straight from the month
// buffer, and the pass over a run of month lines that the listing would turn away on their date
// columns alone, done on the buffer at once instead of a record at a time. Both change nothing
// when a refill, the end of the file or the personal file could come into play; the general
// step of the merge then takes over. The pass's steps per line stay inline here: they are what a
// large month file spends its time on.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "events/event_format.h"
#include "events/text_stream.h"

namespace kalvo::events {

// What the scan has found in the month buffer, kept from one step to the next; Forget clears it
// whenever a general step may have refilled the buffer.
struct MonthScan {
  // Where the buffer's text stops, the first Ctrl-Z after Position or Fill; null until found.
  const char* TextEnd = nullptr;
  // The CRs of the text from the word holding Position up to TextEnd: bit b of word w stands
  // for byte 64 w + b of the buffer, and the words past the text are zero.
  std::array<std::uint64_t, kEventBufferSize / 64 + 3> Crs{};
  bool CrsMarked = false;
};

// Forgets what the scan found: the buffer may hold other bytes now.
inline void Forget(MonthScan& scan) {
  scan.TextEnd = nullptr;
  scan.CrsMarked = false;
}

// TextEnd, found if it is not yet. Inline: the merge's fast step asks for it on every record.
inline const char* FindTextEnd(MonthScan& scan, const TextStream& month) {
  if (scan.TextEnd == nullptr) {
    const char* begin = month.Buffer + month.Position;
    const char* fill = month.Buffer + month.Fill;
    const void* ctrl_z = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(fill - begin));
    scan.TextEnd = ctrl_z != nullptr ? static_cast<const char*>(ctrl_z) : fill;
  }
  return scan.TextEnd;
}

// Crs, marked if they are not yet; false when the month buffer is larger than they cover.
bool MarkCrs(MonthScan& scan, const TextStream& month);

// The merge's step that nearly every record of a large month file takes, done on the buffer at
// once: when the month line wins against own_key, and the next month line, its CR and LF and the
// byte after them lie in the buffer with no Ctrl-Z among them (so no refill and no end of file can
// happen on the way and the personal file is not looked at), it moves month_line to current, reads
// the next line into month_line and month_key, and returns true, leaving everything as the general
// step would. Otherwise it changes nothing and returns false.
bool DeliverMonthLine(MonthScan& scan, TextStream& month, LineBuffer& month_line, MergeKey& month_key,
                      const MergeKey& own_key, LineBuffer& current);

// Passes in one go over the month lines that the merge would deliver one after another and the
// listing would turn away on their key columns alone: `turned_away(columns)` reads columns 1-10
// of a line where they lie and says whether the record is refused. A line is passed over
// only when it wins against own_key, it and the next line hold 10 to 255 characters, and the next
// line with its CR, LF and one more byte lies in the buffer before any Ctrl-Z, so that no refill,
// no end of file and no look at the own file can happen on the way. Afterwards month_line,
// month_key and the stream stand where the single steps would leave them, and current holds
// the last line passed over as the merge would have delivered it; `examine(current)` is then
// called on it, as the listing examines every record delivered: each line passed over is turned
// away, so the last one's examination is the only one whose effects remain.
// What the single steps would have left past both the tenth position and the length of these
// two lines is not written, as nothing ever reads there (keys and tests stop at ten, copies and
// prints at the length). Returns how many lines it passed over.
template <typename TurnedAway, typename Examine>
std::size_t PassOverMonthLines(MonthScan& scan, TextStream& month, LineBuffer& month_line, MergeKey& month_key,
                               const MergeKey& own_key, LineBuffer& current, TurnedAway turned_away,
                               Examine examine) {
  if (month_line.Length < kKeyWidth) return 0;
  if (!MarkCrs(scan, month)) return 0;
  const char* end = scan.TextEnd;
  const std::uint64_t* crs = scan.Crs.data();
  const char* ahead = month_line.Chars.data();  // the look-ahead line's text
  std::size_t ahead_length = month_line.Length;
  const char* next = month.Buffer + month.Position;  // where the line after it starts
  const char* last = nullptr;
  std::size_t last_length = 0;
  std::size_t passed = 0;
  // The look-ahead's key is its first ten characters while the pass lasts; month_key gets the
  // last one at the end.
  while (next != end && KeyAtMost(ahead, own_key.data())) {
    if (!turned_away(ahead)) break;
    // The CRs of the 128 bytes from next, out of the marks: nearly every line ends among them,
    // and a line that does not is found by a scan.
    auto at = static_cast<std::size_t>(next - month.Buffer);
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
    if (length < kKeyWidth || length > month_line.Chars.size()) break;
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
  CopyPositions(current.Chars.data(), last, last_length);  // first, while `last` may still be month_line itself
  current.Length = static_cast<std::uint8_t>(last_length);
  CopyPositions(month_line.Chars.data(), ahead, ahead_length);
  month_line.Length = static_cast<std::uint8_t>(ahead_length);
  std::memcpy(month_key.data(), ahead, kKeyWidth);
  month.Position = static_cast<std::uint16_t>(next - month.Buffer);
  examine(current);
  return passed;
}

}  // namespace kalvo::events
