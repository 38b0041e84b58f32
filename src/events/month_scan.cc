#include "events/month_scan.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kalvo::events {

namespace {

constexpr std::size_t kWordBytes = 64;

// The CRs of 64 bytes, bit b for byte b.
std::uint64_t CrsOf(const char* bytes) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  auto part = [&](std::size_t at) {
    __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
    return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr))));
  };
  return part(0) | part(16) << 16 | part(32) << 32 | part(48) << 48;
#else
  std::uint64_t crs = 0;
  for (std::size_t at = 0; at < kWordBytes; ++at) crs |= static_cast<std::uint64_t>(bytes[at] == '\r') << at;
  return crs;
#endif
}

}  // namespace

bool MarkCrs(MonthScan& scan, const TextStream& month) {
  if (scan.CrsMarked) return true;
  if (month.BufferSize > kEventBufferSize) return false;
  const char* text = month.Buffer;
  auto stop = static_cast<std::size_t>(FindTextEnd(scan, month) - text);
  std::uint64_t* crs = scan.Crs.data();
  std::size_t word = month.Position / kWordBytes;
  for (; word < stop / kWordBytes; ++word) crs[word] = CrsOf(text + word * kWordBytes);
  // The bytes of the last word past the text are not read: they may be gone or after a Ctrl-Z.
  std::uint64_t last = 0;
  for (std::size_t at = word * kWordBytes; at < stop; ++at) {
    last |= static_cast<std::uint64_t>(text[at] == '\r') << (at - word * kWordBytes);
  }
  crs[word] = last;
  crs[word + 1] = 0;  // the pass reads two words past the one that holds a line's start
  crs[word + 2] = 0;
  scan.CrsMarked = true;
  return true;
}

bool DeliverMonthLine(MonthScan& scan, TextStream& month, LineBuffer& month_line, MergeKey& month_key,
                      const MergeKey& own_key, LineBuffer& current) {
  const char* begin = month.Buffer + month.Position;
  const char* end = FindTextEnd(scan, month);
  if (begin == end || !KeyAtMost(month_key, own_key)) return false;
  const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
  if (cr == nullptr) return false;
  auto length = static_cast<std::size_t>(cr - begin);
  if (length > month_line.Chars.size()) return false;
  const char* next = cr + 1;
  if (next != end && *next == '\n') ++next;
  if (next == end) return false;  // a refill, or the end of the file, comes next
  CopyPositions(current.Chars.data(), month_line.Chars.data(), month_line.Length);
  current.Length = month_line.Length;
  CopyPositions(month_line.Chars.data(), begin, length);
  month_line.Length = static_cast<std::uint8_t>(length);
  month.Position = static_cast<std::uint16_t>(next - month.Buffer);
  std::memcpy(month_key.data(), month_line.Chars.data(), kKeyWidth);
  return true;
}

}  // namespace kalvo::events
