#pragma once
// The fast month scan: the merge's steps through the month lines of one fill of the month
// buffer, taken on the buffer at once instead of a record at a time, with the listing's
// examination of the records that may belong to the day.
//
// What it may skip, and why the result equals reading line by line:
// - It takes only the steps that the merge takes the same way without a refill, an end of file
//   or a look at the personal file: the month line wins against the personal file's key, the
//   line after it is whole in the buffer, ended by CR LF, and one more byte of text that is no
//   Ctrl-Z follows. Such a step moves the look-ahead line to the current line and reads the
//   next one; the scan leaves the stream, the look-ahead line and its key where these steps
//   leave them, and the general step of the merge takes over where they end.
// - It skips the examination, and the copy, of a record that the listing's day test turns
//   away: that examination changes nothing but the current line and the exact-match flag,
//   which the next record's delivery and examination write again. It tells those records by
//   their first five columns (type, month, day) where they lie, in spans of them that the
//   listing names: a line whose first five lie in such a span, before the personal file's key
//   on these five alone, is turned away and wins, whatever its length and whatever follows.
//   Only near the personal file's key does it compare whole heads (eight columns, and 9-10 on
//   a tie), and only for lines of ten characters or more.
// - Every other record that it delivers it examines, on the current line as the merge leaves
//   it: a line of ten characters or more fills every position an examination reads, and a
//   shorter one is examined only right after another examined record, whose positions the
//   current line then holds.
// - The last record delivered is always examined, so that what its examination leaves stays.
//   When it or the look-ahead line is shorter than ten, their positions past the length get
//   what the lines read before left there. Past the tenth position and the length nothing
//   reads a line buffer (keys and tests stop at ten, copies and prints at the length).
//
// The stops of a fill (its CRs and Ctrl-Zs) are marked once, with vector instructions where
// the processor has them; nearly every line then costs one test on the eight bytes at its CR.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "events/event_format.h"
#include "events/text_stream.h"

namespace kalvo::events {

// The heads from Low up to, not including, High.
struct KeySpan {
  std::uint64_t Low = 0, High = 0;
};

// How the scan finds the stops of a fill (its CRs and Ctrl-Zs) and walks them: through the C
// library's memchr and plain C++, which every build has, or with the processor's vector and
// bit instructions where it has them (Avx2 walks with BMI1's). The tests run every one the
// machine has.
enum class ScanMethod : std::uint8_t { Portable, Sse2, Avx2 };
// The fastest this machine has.
ScanMethod FastestScanMethod();
// Whether this build on this machine has it.
bool HasScanMethod(ScanMethod method);

// The marks cover the 16 KB buffer and the stop mark just past it (see MonthScan::Stops).
inline constexpr std::size_t kMarkWords = kEventBufferSize / 64 + 1;

// The month file's buffer and what the scan has found in one fill of it, kept while the buffer
// holds that fill.
struct MonthScan {
  // The fill the marks are for, as TextStream::Fills counted it; 0 for none.
  std::uint32_t Fill = 0;
  ScanMethod Method = FastestScanMethod();
  // Bit b of word w stands for byte 64 w + b of the buffer: set for each CR and each Ctrl-Z
  // from the word that held Position when the fill was marked up to two bytes before its end,
  // so that a line ended at a mark leaves its LF and one more byte in the fill; and set for the
  // first byte past the 16 KB.
  std::array<std::uint64_t, kMarkWords> Stops{};
  // The month file's buffer, read 16 KB at a time, last and without an initialiser: a run
  // touches only the pages it reads into. The bytes past the 16 KB are never read into and are
  // zero from Forget on: at the last stop mark they end the scan, as no line ends there, and the
  // scan's reads of a line's first columns past the last stop of a fill stay inside the buffer.
  std::array<char, kEventBufferSize + 16> Buffer;
};

// Forgets the marks, as the buffer belongs to another opening, and zeroes the bytes past its
// 16 KB, whatever the instance was made with.
inline void Forget(MonthScan& scan) {
  scan.Fill = 0;
  std::memset(scan.Buffer.data() + kEventBufferSize, 0, scan.Buffer.size() - kEventBufferSize);
}

// Marks the current fill of the month stream if it is not yet; false when the stream reads into
// another buffer than scan's.
bool MarkFill(MonthScan& scan, const TextStream& month);

// The marks as the scan walks them: the stops of one word not yet passed, the word, and the
// buffer byte its bit 0 stands for. Stops is never zero: the last mark ends the walk.
struct StopCursor {
  std::uint64_t Stops = 0;
  const std::uint64_t* Word = nullptr;
  const char* Base = nullptr;
};

// The stop the cursor stands at.
inline const char* StopAt(const StopCursor& cursor) {
  return cursor.Base + __builtin_ctzll(cursor.Stops);  // never zero, so without the test for it
}

// Moves the cursor to the next stop.
inline void PassStop(StopCursor& cursor) {
  cursor.Stops &= cursor.Stops - 1;
  while (cursor.Stops == 0) {
    cursor.Stops = *++cursor.Word;
    cursor.Base += 64;
  }
}

// The two walks that nearly every line of a large file takes, out of line so that their few
// registers are their own. Each passes stops while the eight bytes from the stop on (CR LF and
// the next line's first six characters, as one number) lie from `low` on for `width`, and stops
// at the first that does not.
void PassOnFive(ScanMethod method, StopCursor& cursor, std::uint64_t low, std::uint64_t width);
// ... while the stop is a CR LF, at least ten bytes on from `next` (which it moves along, to the
// byte after each CR LF passed), and the next line's head lies from `low` on for `width`, or
// lies `tie` on from `low` (the personal file's head) with columns 9-10 that sort at most as
// `own_tail`.
void PassOnHead(ScanMethod method, StopCursor& cursor, const char*& next, std::uint64_t low, std::uint64_t width,
                std::uint64_t tie, std::uint16_t own_tail);

// Takes the merge's steps described at the top, from month_line (the look-ahead, with its key
// month_key) and the month stream, against own_key. `refusal(columns)` is the listing's day test,
// which reads columns 1-5 of a record alone, on a line where its columns lie: the span of heads
// around this line's head whose records the test turns away as surely as this one, or an empty
// span when the record may belong to the day; `examine(current)` is the listing's examination of
// the record delivered. Leaves month_line, month_key, the stream and current as the single steps
// leave them; the marks go to scan. Returns whether it delivered any record.
template <typename Refusal, typename Examine>
bool ListMonthLines(MonthScan& scan, TextStream& month, LineBuffer& month_line, MergeKey& month_key,
                    const MergeKey& own_key, LineBuffer& current, Refusal refusal, Examine examine) {
  if (month_line.Length < kKeyWidth || !KeyAtMost(month_key, own_key) || !MarkFill(scan, month)) return false;
  constexpr std::uint64_t kPairStep = std::uint64_t{1} << 24;       // one step of column 5 in a head
  constexpr std::uint64_t kFiveColumns = ~(kPairStep - 1);           // a head's first five columns
  constexpr std::uint64_t kFourColumns = kFiveColumns << 8;
  constexpr std::uint64_t kCrLfOnTop = std::uint64_t{0x0D0A} << 48;  // CR LF before a head
  const char* const buffer = month.Buffer;
  const char* const first = month_line.Chars.data();
  const char* const start = buffer + month.Position;  // the first line in the buffer
  const std::uint64_t own_head = HeadOf(own_key.data());
  const std::uint64_t own_five = own_head & kFiveColumns;

  // What becomes of a line when it is delivered: passed over on its first five columns (a
  // line of any length), passed over on its head (ten characters or more), examined (ten or
  // more), or not delivered here.
  enum class Fate : std::uint8_t { PassOnFive, PassOnHead, Examined, Stop };
  // The lines passed over on one test each. On their first five columns: CR LF before a line
  // and its first six characters, as one number, lie from five_low on for five_width; they
  // sort before the personal file's key whatever follows them. On their head: the line's
  // first eight characters lie from head_low on for head_width.
  std::uint64_t five_low = 0, five_width = 0, head_low = 0, head_width = 0, head_tie = ~std::uint64_t{0};
  const std::uint16_t own_tail = TailOf(own_key.data());
  // The first five columns of the last line found to be examined, when they sort before the
  // personal file's: the lines that follow with the same five are examined too.
  std::uint64_t examined_five = ~std::uint64_t{0};
  // The fate of the line at `line`, whose first stop (CR or Ctrl-Z) lies `length` bytes on,
  // and its span. The span is cut to whole pairs of columns 4-5, to the line's own first four
  // columns and to a fifth past CR, so that its lines hold five characters at least.
  auto classify = [&](const char* line, std::size_t length) {
    if (length < 5) return Fate::Stop;
    KeySpan span = refusal(line);
    std::uint64_t head = HeadOf(line);
    std::uint64_t four = head & kFourColumns;
    std::uint64_t low = (span.Low & kFiveColumns) + (span.Low & ~kFiveColumns ? kPairStep : 0);
    std::uint64_t high = span.High & kFiveColumns;
    if (low < (four | 0x0E * kPairStep)) low = four | 0x0E * kPairStep;
    if (four != kFourColumns && high > four + (kPairStep << 8)) high = four + (kPairStep << 8);
    bool turned_away = span.Low != span.High && low <= head && head < high;
    if (turned_away && (head & kFiveColumns) < own_five) {
      if (high > own_five) high = own_five;
      five_low = kCrLfOnTop | low >> 16;
      five_width = (high - low) >> 16;
      return Fate::PassOnFive;
    }
    // On its first five alone it does not win: the whole key decides, which a shorter line takes
    // partly from the line before it.
    if (length < kKeyWidth || !KeyAtMost(line, own_key.data())) return Fate::Stop;
    if (!turned_away) {
      if ((head & kFiveColumns) < own_five && span.Low == span.High) examined_five = head & kFiveColumns;
      return Fate::Examined;
    }
    // Its first five are the personal file's, so its span reaches past the personal file's head:
    // there, the heads equal to it pass when columns 9-10 sort at most as the personal file's.
    head_tie = own_head - low;
    high = own_head;
    head_low = low;
    head_width = high - low;
    return Fate::PassOnHead;
  };

  // The marks from the first line on: the stop at the cursor ends `next`'s line.
  std::size_t at = month.Position;
  StopCursor cursor{scan.Stops[at / 64] & ~std::uint64_t{0} << at % 64, scan.Stops.data() + at / 64,
                    buffer + at / 64 * 64};
  while (cursor.Stops == 0) {  // the last mark ends the search
    cursor.Stops = *++cursor.Word;
    cursor.Base += 64;
  }
  auto stop_ahead = [&] { return StopAt(cursor); };
  auto pass_stop = [&] { PassStop(cursor); };
  // The last stop before `at` from `floor` on, from the marks; null when there is none.
  auto stop_before = [&](const char* at, const char* floor) -> const char* {
    auto end = static_cast<std::size_t>(at - buffer), low = static_cast<std::size_t>(floor - buffer);
    std::size_t w = end / 64;
    std::uint64_t below = scan.Stops[w] & ((std::uint64_t{1} << end % 64) - 1);
    while (below == 0 && w * 64 > low) below = scan.Stops[--w];
    if (below == 0) return nullptr;
    const char* found = buffer + w * 64 + (63 - std::countl_zero(below));
    return found >= floor ? found : nullptr;
  };
  // The start of the line before the line at `line`.
  auto line_before = [&](const char* line) {
    if (line == start) return first;
    const char* stop = stop_before(line - 2, start);
    return stop != nullptr ? stop + 2 : start;
  };
  auto length_of = [&](const char* line, const char* after) {
    return line == first ? month_line.Length : static_cast<std::size_t>(after - 2 - line);
  };
  // A line's first 255 characters, as the stream keeps them.
  auto take = [&](LineBuffer& into, const char* text, std::size_t length) {
    length = length < into.Chars.size() ? length : into.Chars.size();
    CopyPositions(into.Chars.data(), text, length);
    into.Length = static_cast<std::uint8_t>(length);
  };
  // For a line shorter than ten taken into `into`, the positions past its length up to the
  // tenth as the lines read into it before left them: walks back from the line before `line`
  // to the line after `last`, whose positions `into` holds already.
  auto fill_from_before = [&](LineBuffer& into, const char* line, const char* last) {
    std::size_t from = into.Length;
    while (from < kKeyWidth && line != first) {
      const char* before = line_before(line);
      if (before == last) break;
      std::size_t length = length_of(before, line);
      for (; from < kKeyWidth && from < length; ++from) into.Chars[from] = before[from];
      line = before;
    }
  };

  const char* ahead = first;  // the look-ahead line's text
  KeySpan first_span = refusal(first);  // its key has won already
  Fate ahead_fate = first_span.Low == first_span.High ? Fate::Examined : Fate::PassOnHead;  // either pass
  const char* next = start;  // where the line after it starts
  Fate next_fate = classify(next, static_cast<std::size_t>(stop_ahead() - next));
  const char* examined = nullptr;  // the last record examined on its delivery
  // The fate of the line at next, which follows the stop just passed: first by the spans at
  // hand, then by its own columns.
  auto fate_after = [&](const char* stop) {
    std::uint64_t head = HeadOf(next);
    if (HeadOf(stop) - five_low < five_width) return Fate::PassOnFive;
    if (head - head_low < head_width || (head - head_low == head_tie && TailOf(next) <= own_tail)) {
      return Fate::PassOnHead;
    }
    if ((head & kFiveColumns) == examined_five) return Fate::Examined;
    return classify(next, static_cast<std::size_t>(stop_ahead() - next));
  };
  for (;;) {
    bool passing = ahead_fate == Fate::PassOnFive || ahead_fate == Fate::PassOnHead;
    // While the look-ahead and the line after it pass over, only `next` moves; the look-ahead
    // is the line before it.
    if (passing && next_fate == Fate::PassOnFive) {
      // One test on CR LF and the next line's first six characters: the line at next is whole,
      // and the one after it passes over too.
      const char* from = next;
      PassOnFive(scan.Method, cursor, five_low, five_width);
      if (const char* last = stop_before(stop_ahead(), from)) {
        next = last + 2;
        ahead = line_before(next);
      }
    } else if (passing && next_fate == Fate::PassOnHead) {
      // Near the personal file's key: the line at next is whole and of ten characters, and
      // the next one's head passes over too.
      const char* from = next;
      PassOnHead(scan.Method, cursor, next, head_low, head_width, head_tie, own_tail);
      if (next != from) ahead = line_before(next);
    } else if (ahead_fate == Fate::Examined && next_fate == Fate::Examined) {
      // A run of lines of the same first five columns that may belong to the day, as those of
      // the day itself in a sorted file: each is examined in turn. As the record before each was
      // examined too, the current line holds what the single steps leave there, and a line of
      // fewer than ten characters is examined on it as they examine it.
      bool same_five = true;
      for (;;) {
        const char* stop = stop_ahead();
        if (stop[0] != '\r' || stop[1] != '\n' || stop[2] == kCtrlZ) break;
        take(current, ahead, length_of(ahead, next));
        examine(current);
        examined = ahead;
        ahead = next;
        next = stop + 2;
        pass_stop();
        if ((HeadOf(next) & kFiveColumns) != examined_five) {
          next_fate = fate_after(stop);
          same_five = false;
          break;
        }
      }
      if (!same_five) continue;
    }
    const char* stop = stop_ahead();
    if (stop[0] != '\r' || stop[1] != '\n' || stop[2] == kCtrlZ) break;  // no whole line at next
    if (next_fate != Fate::PassOnFive && stop < next + kKeyWidth) next_fate = Fate::Stop;
    if (ahead_fate == Fate::Examined) {
      take(current, ahead, length_of(ahead, next));
      examine(current);
      examined = ahead;
    }
    ahead = next;
    ahead_fate = next_fate;
    next = stop + 2;
    pass_stop();
    if (ahead_fate == Fate::Stop) break;
    next_fate = fate_after(stop);
  }
  if (ahead == first) return false;
  const char* waiting = line_before(ahead);  // the last record delivered
  if (waiting != examined) {  // first, while it may still be month_line itself
    take(current, waiting, length_of(waiting, ahead));
    fill_from_before(current, waiting, examined);
    examine(current);
  }
  take(month_line, ahead, length_of(ahead, next));
  fill_from_before(month_line, ahead, first);
  std::memcpy(month_key.data(), month_line.Chars.data(), kKeyWidth);
  month.Position = static_cast<std::uint16_t>(next - buffer);
  return true;
}

}  // namespace kalvo::events
