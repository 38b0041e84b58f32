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

// The first eight characters of a key as one number, its head: heads sort as the characters do,
// by unsigned codes left to right.
inline std::uint64_t HeadOf(const char* key) {
  std::uint64_t head = 0;
  std::memcpy(&head, key, sizeof head);
  if constexpr (std::endian::native == std::endian::little) head = __builtin_bswap64(head);
  return head;
}

// Its last two characters as one number, in the same order.
inline std::uint16_t TailOf(const char* key) {
  std::uint16_t tail = 0;
  std::memcpy(&tail, key + 8, sizeof tail);
  if constexpr (std::endian::native == std::endian::little) tail = __builtin_bswap16(tail);
  return tail;
}

// Merge order: true when the key at a (ten characters) sorts before the key at b or equals it,
// by unsigned codes left to right: the head first, then the last two.
inline bool KeyAtMost(const char* a, const char* b) {
  std::uint64_t head_a = HeadOf(a), head_b = HeadOf(b);
  return head_a != head_b ? head_a < head_b : TailOf(a) <= TailOf(b);
}
inline bool KeyAtMost(const MergeKey& a, const MergeKey& b) { return KeyAtMost(a.data(), b.data()); }

}  // namespace kalvo::events
