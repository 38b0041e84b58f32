#include "events/month_scan.h"

#include <algorithm>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KALVO_MARK_X86 1
#endif

#include "system/environment.h"

namespace kalvo::events {

namespace {

constexpr std::size_t kWordBytes = 64;

// Each way of marking: the stops (CRs and Ctrl-Zs) of `words` whole 64-byte words of text into
// stops, bit b of a word for its byte b.
void MarkPortable(const char* text, std::size_t words, std::uint64_t* stops) {
  const char* end = text + words * kWordBytes;
  std::fill(stops, stops + words, 0);
  for (char stop : {'\r', kCtrlZ}) {
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, stop, end - at))) != nullptr; ++at) {
      auto index = static_cast<std::size_t>(at - text);
      stops[index / kWordBytes] |= std::uint64_t{1} << index % kWordBytes;
    }
  }
}

#if defined(KALVO_MARK_X86)
void MarkSse2(const char* text, std::size_t words, std::uint64_t* stops) {
  const __m128i cr = _mm_set1_epi8('\r'), ctrl_z = _mm_set1_epi8(kCtrlZ);
  for (std::size_t w = 0; w < words; ++w) {
    const char* bytes = text + w * kWordBytes;
    std::uint64_t bits = 0;
    for (std::size_t part = 0; part < 4; ++part) {
      __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
      __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, ctrl_z));
      bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << 16 * part;
    }
    stops[w] = bits;
  }
}

// One word. A byte is a stop when the table entry its low half picks is the byte itself: the
// entries of 0x0D and 0x1A are CR and Ctrl-Z, every other entry has another low half, and the
// shuffle gives zero for the bytes from 0x80 on.
__attribute__((target("avx2"))) inline std::uint64_t StopsOfAvx2(const char* bytes) {
  const __m256i table = _mm256_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x1A, 12, 13, 0x0D, 15, 0,  //
                                         1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x1A, 12, 13, 0x0D, 15, 0);
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32));
  auto low_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, low), low)));
  auto high_bits =
      static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, high), high)));
  return static_cast<std::uint64_t>(high_bits) << 32 | low_bits;
}

__attribute__((target("avx2"))) void MarkAvx2(const char* text, std::size_t words, std::uint64_t* stops) {
  std::size_t w = 0;
  for (; w + 8 <= words; w += 8) {  // eight at a time: the loop's own steps weigh on so short a body
    stops[w] = StopsOfAvx2(text + w * kWordBytes);
    stops[w + 1] = StopsOfAvx2(text + (w + 1) * kWordBytes);
    stops[w + 2] = StopsOfAvx2(text + (w + 2) * kWordBytes);
    stops[w + 3] = StopsOfAvx2(text + (w + 3) * kWordBytes);
    stops[w + 4] = StopsOfAvx2(text + (w + 4) * kWordBytes);
    stops[w + 5] = StopsOfAvx2(text + (w + 5) * kWordBytes);
    stops[w + 6] = StopsOfAvx2(text + (w + 6) * kWordBytes);
    stops[w + 7] = StopsOfAvx2(text + (w + 7) * kWordBytes);
  }
  for (; w < words; ++w) stops[w] = StopsOfAvx2(text + w * kWordBytes);
}
#endif

void MarkWords(ScanMethod method, const char* text, std::size_t words, std::uint64_t* stops) {
#if defined(KALVO_MARK_X86)
  if (method == ScanMethod::Avx2) return MarkAvx2(text, words, stops);
  if (method == ScanMethod::Sse2) return MarkSse2(text, words, stops);
#endif
  MarkPortable(text, words, stops);
}

}  // namespace

bool HasScanMethod(ScanMethod method) {
  switch (method) {
    case ScanMethod::Portable: return true;
#if defined(KALVO_MARK_X86)
    case ScanMethod::Sse2: return true;
    case ScanMethod::Avx2: return system::ProcessorHasAvx2AndBmi1();
#else
    default: return false;
#endif
  }
  return false;
}

ScanMethod FastestScanMethod() {
  static const ScanMethod fastest = HasScanMethod(ScanMethod::Avx2)   ? ScanMethod::Avx2
                                    : HasScanMethod(ScanMethod::Sse2) ? ScanMethod::Sse2
                                                                      : ScanMethod::Portable;
  return fastest;
}

namespace {

// The walks, written once and compiled twice: for every processor, and with BMI1's bit
// instructions for those that have them.
[[gnu::always_inline]] inline void WalkOnFive(StopCursor& cursor, std::uint64_t low, std::uint64_t width) {
  std::uint64_t stops = cursor.Stops;
  const std::uint64_t* word = cursor.Word;
  const char* base = cursor.Base;
  for (;;) {
    do {  // the stops of one word
      std::uint64_t bytes = 0;
      std::memcpy(&bytes, base + __builtin_ctzll(stops), sizeof bytes);
      if constexpr (std::endian::native == std::endian::little) bytes = __builtin_bswap64(bytes);
      if (bytes - low >= width) {
        cursor = {stops, word, base};
        return;
      }
      stops &= stops - 1;
    } while (stops != 0);
    do {
      stops = *++word;
      base += 64;
    } while (stops == 0);
  }
}

[[gnu::always_inline]] inline void WalkOnHead(StopCursor& cursor, const char*& next, std::uint64_t low,
                                              std::uint64_t width, std::uint64_t tie, std::uint16_t own_tail) {
  std::uint64_t stops = cursor.Stops;
  const std::uint64_t* word = cursor.Word;
  const char* base = cursor.Base;
  const char* line = next;
  const std::uint16_t cr_lf = std::endian::native == std::endian::little ? 0x0A0D : 0x0D0A;
  for (;;) {
    do {  // the stops of one word
      const char* stop = base + __builtin_ctzll(stops);
      std::uint16_t end = 0;
      std::memcpy(&end, stop, sizeof end);
      if (end != cr_lf || stop < line + kKeyWidth) break;
      std::uint64_t offset = HeadOf(stop + 2) - low;
      if (offset >= width && (offset != tie || TailOf(stop + 2) > own_tail)) break;
      line = stop + 2;
      stops &= stops - 1;
    } while (stops != 0);
    if (stops != 0) break;
    do {
      stops = *++word;
      base += 64;
    } while (stops == 0);
  }
  cursor = {stops, word, base};
  next = line;
}

#if defined(KALVO_MARK_X86)
__attribute__((target("bmi"))) void WalkOnFiveBmi(StopCursor& cursor, std::uint64_t low, std::uint64_t width) {
  WalkOnFive(cursor, low, width);
}
__attribute__((target("bmi"))) void WalkOnHeadBmi(StopCursor& cursor, const char*& next, std::uint64_t low,
                                                  std::uint64_t width, std::uint64_t tie, std::uint16_t own_tail) {
  WalkOnHead(cursor, next, low, width, tie, own_tail);
}
#endif

}  // namespace

void PassOnFive(ScanMethod method, StopCursor& cursor, std::uint64_t low, std::uint64_t width) {
#if defined(KALVO_MARK_X86)
  if (method == ScanMethod::Avx2) return WalkOnFiveBmi(cursor, low, width);
#endif
  (void)method;
  WalkOnFive(cursor, low, width);
}

void PassOnHead(ScanMethod method, StopCursor& cursor, const char*& next, std::uint64_t low, std::uint64_t width,
                std::uint64_t tie, std::uint16_t own_tail) {
#if defined(KALVO_MARK_X86)
  if (method == ScanMethod::Avx2) return WalkOnHeadBmi(cursor, next, low, width, tie, own_tail);
#endif
  (void)method;
  WalkOnHead(cursor, next, low, width, tie, own_tail);
}

bool MarkFill(MonthScan& scan, const TextStream& month) {
  if (scan.Fill == month.Fills && scan.Fill != 0) return true;
  if (month.Buffer != scan.Buffer.data() || month.BufferSize > kEventBufferSize) return false;
  const char* text = month.Buffer;
  std::uint64_t* stops = scan.Stops.data();
  std::size_t fill = month.Fill;
  // From the word of the next line on: the lines before it are read.
  std::size_t from = month.Position / kWordBytes, whole = fill / kWordBytes;
  MarkWords(scan.Method, text + from * kWordBytes, whole - from, stops + from);
  // The last bytes, short of a word, one by one: the bytes after them belong to an older fill.
  std::uint64_t rest = 0;
  for (std::size_t at = whole * kWordBytes; at < fill; ++at) {
    rest |= static_cast<std::uint64_t>(text[at] == '\r' || text[at] == kCtrlZ) << (at - whole * kWordBytes);
  }
  if (whole < kMarkWords) stops[whole] = rest;
  // No stop from two bytes before the end of the fill on: a line ended there lacks its LF or
  // the byte after it.
  std::size_t marked_end = std::max(fill, std::size_t{2}) - 2;
  std::size_t last = std::max(marked_end / kWordBytes, from);
  stops[last] &= marked_end > last * kWordBytes ? ~std::uint64_t{0} >> (64 - (marked_end - last * kWordBytes)) : 0;
  std::fill(stops + last + 1, stops + kMarkWords, 0);
  stops[kEventBufferSize / kWordBytes] |= std::uint64_t{1} << kEventBufferSize % kWordBytes;  // past the 16 KB
  scan.Fill = month.Fills;
  return true;
}

}  // namespace kalvo::events
