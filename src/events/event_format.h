#pragma once
// The rules of the event files that both the program and kalvo-db keep: their names, how their
// text ends, how wide their lines are, how they are closed and in what order their lines stand.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "shared/line_buffer.h"

namespace kalvo::events {

// The personal file, read on every run beside the month file.
inline constexpr std::string_view kOwnFileName = "KALVO.OWN";
// A month file is this prefix and the month's first three letters in capitals: KALVO.JAN .. KALVO.DEC.
inline constexpr std::string_view kMonthFilePrefix = "KALVO.";
// Where a file's text ends when it ends before the last byte.
inline constexpr char kCtrlZ = 0x1A;
// The line end written for the program; it also takes a CR alone.
inline constexpr std::string_view kLineEnd = "\r\n";
// The buffer each event file is read through.
inline constexpr std::size_t kEventBufferSize = 16384;
// Columns 1-10, by which the lines are sorted and the two files merged.
inline constexpr std::size_t kKeyWidth = 10;
// The first character of a header line, shown in the block that names the files.
inline constexpr char kHeaderMark = '!';
// The closing line; a file ends with two of them, so that no entry is the last line read.
inline constexpr std::string_view kClosingLine = "zzzzzzzzzz";

// The first ten characters of a line.
using MergeKey = std::array<char, kKeyWidth>;
// The key of an exhausted file: the closing line's, which no entry's key passes.
inline constexpr MergeKey EndKey = {'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z'};
static_assert(std::string_view(EndKey.data(), EndKey.size()) == kClosingLine);
// Both keys before the first lines are read.
inline constexpr MergeKey kBlankKey = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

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

}  // namespace kalvo::events
