#pragma once
// The two event files of a run: opening, the block that names them, and their merged reading.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "calendar/run_date.h"
#include "events/text_stream.h"
#include "listing/page_state.h"
#include "system/console_out.h"

namespace kalvo::events {

// The first ten characters of a line.
using MergeKey = std::array<char, 10>;
// The key of an exhausted file.
inline constexpr MergeKey EndKey = {'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z'};
inline constexpr MergeKey kBlankKey = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
inline constexpr std::size_t kEventBufferSize = 16384;

// Merge order: true when the key at a (ten characters) sorts before the key at b or equals it,
// by unsigned codes left to right: the first eight and the last two as numbers in their order.
inline bool KeyAtMost(const char* a, const char* b) {
  std::uint64_t head_a = 0, head_b = 0;
  std::uint16_t tail_a = 0, tail_b = 0;
  std::memcpy(&head_a, a, sizeof head_a);
  std::memcpy(&head_b, b, sizeof head_b);
  std::memcpy(&tail_a, a + 8, sizeof tail_a);
  std::memcpy(&tail_b, b + 8, sizeof tail_b);
  if constexpr (std::endian::native == std::endian::little) {
    head_a = __builtin_bswap64(head_a);
    head_b = __builtin_bswap64(head_b);
    tail_a = __builtin_bswap16(tail_a);
    tail_b = __builtin_bswap16(tail_b);
  }
  return head_a != head_b ? head_a < head_b : tail_a <= tail_b;
}
inline bool KeyAtMost(const MergeKey& a, const MergeKey& b) { return KeyAtMost(a.data(), b.data()); }

// What the event files keep for the whole run: one instance, owned by the run sequence.
struct EventsState {
  std::array<char, 9> MonthFileName = {'K', 'A', 'L', 'V', 'O', '.', 'X', 'X', 'X'};
  TextStream MonthFile, OwnFile;
  std::array<char, kEventBufferSize> MonthBuffer{}, OwnBuffer{};
  LineBuffer MonthLine, OwnLine, CurrentLine;
  MergeKey MonthKey = kBlankKey, OwnKey = kBlankKey;
  bool OwnPresent = false;
  bool EndOfData = false;
  bool MonthHeaderShown = false, OwnHeaderShown = false;
  // Where the month buffer's text stops, the first Ctrl-Z after Position or Fill, found once per
  // buffer by the merge's fast step; null whenever a general step may have refilled the buffer.
  const char* MonthTextEnd = nullptr;
  // The CRs of the month buffer's text from the word holding Position up to MonthTextEnd: bit b
  // of word w stands for byte 64 w + b of the buffer, and the words past the text are zero.
  // Marked once per buffer by the pass over turned-away lines; MonthCrsMarked falls with
  // MonthTextEnd.
  std::array<std::uint64_t, kEventBufferSize / 64 + 3> MonthCrs{};
  bool MonthCrsMarked = false;
};

// The month file's name for a month 1..12: KALVO.JAN .. KALVO.DEC.
std::array<char, 9> MonthFileNameFor(int month);
// Opens the month file and the personal file and reads their first lines. A month file that
// cannot be opened writes its error line and returns false.
bool OpenEventFiles(EventsState& events, const calendar::SelectedDate& selected, bool sharing_available,
                    system::ConsoleOut& out);
// Sets the page counter and writes the block that names the files, consuming their header lines.
void ShowFileHeaders(EventsState& events, const calendar::SelectedDate& selected, listing::PageState& page,
                     system::ConsoleOut& out);
// Delivers the next line of the merged stream into CurrentLine; may set EndOfData.
void NextRecord(EventsState& events);
// Where the month buffer's text stops: the first Ctrl-Z after Position, or Fill. Found once per
// buffer; NextRecord forgets it whenever its general step may refill.
const char* MonthTextEnd(EventsState& events);
// MonthCrs, marked if they are not yet; false when the month buffer is larger than they cover.
bool MarkMonthCrs(EventsState& events);

// Passes in one go over the month lines that NextRecord would deliver one after another and the
// listing would turn away on their key columns alone: `turned_away(columns)` reads columns 1-10
// of a line where they lie and says whether the record is refused. A line is passed over
// only when it wins the comparison, it and the next line hold 10 to 255 characters, and the next
// line with its CR, LF and one more byte lies in the buffer before any Ctrl-Z, so that no refill,
// no end of file and no look at the own file can happen on the way. Afterwards MonthLine,
// MonthKey and the stream stand where the single steps would leave them, and CurrentLine holds
// the last line passed over as it was delivered (its examination is the caller's to apply).
// What the single steps would have left past both the tenth position and the length of these
// two lines is not written, as nothing ever reads there (keys and tests stop at ten, copies and
// prints at the length). Returns how many lines it passed over.
template <typename TurnedAway>
std::size_t PassOverMonthLines(EventsState& events, TurnedAway turned_away) {
  constexpr std::size_t kKeyWidth = 10;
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
  return passed;
}

// Closes both files; a failed close ends the run through FatalErrorReport.
void CloseEventFiles(EventsState& events);

}  // namespace kalvo::events
