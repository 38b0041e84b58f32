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

bool MarkMonthCrs(EventsState& events) {
  if (events.MonthCrsMarked) return true;
  TextStream& stream = events.MonthFile;
  if (stream.BufferSize > kEventBufferSize) return false;
  const char* text = stream.Buffer;
  auto stop = static_cast<std::size_t>(MonthTextEnd(events) - text);
  std::uint64_t* crs = events.MonthCrs.data();
  std::size_t word = stream.Position / kWordBytes;
  for (; word < stop / kWordBytes; ++word) crs[word] = CrsOf(text + word * kWordBytes);
  // The bytes of the last word past the text are not read: they may be gone or after a Ctrl-Z.
  std::uint64_t last = 0;
  for (std::size_t at = word * kWordBytes; at < stop; ++at) {
    last |= static_cast<std::uint64_t>(text[at] == '\r') << (at - word * kWordBytes);
  }
  crs[word] = last;
  crs[word + 1] = 0;  // the pass reads two words past the one that holds a line's start
  crs[word + 2] = 0;
  events.MonthCrsMarked = true;
  return true;
}

}  // namespace kalvo::events
