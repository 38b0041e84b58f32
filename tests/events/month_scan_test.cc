#include "events/month_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kalvo::events {
namespace {

// A fill of `size` bytes in the scan's own buffer, looked at from `position` on.
struct Fill {
  std::size_t Size = 0, Position = 0;
};

// The marks as their comment states them, from the word of Position on (the words before it are
// never read): the CRs and Ctrl-Zs up to two bytes before the end of the fill, and the byte past
// the 16 KB.
std::vector<std::uint64_t> Expected(const MonthScan& scan, const Fill& fill) {
  std::vector<std::uint64_t> stops(kMarkWords);
  for (std::size_t at = fill.Position / 64 * 64; at + 2 < fill.Size; ++at) {
    if (scan.Buffer[at] == '\r' || scan.Buffer[at] == kCtrlZ) stops[at / 64] |= std::uint64_t{1} << at % 64;
  }
  stops[kEventBufferSize / 64] |= std::uint64_t{1} << kEventBufferSize % 64;
  return {stops.begin() + static_cast<std::ptrdiff_t>(fill.Position / 64), stops.end()};
}

std::vector<std::uint64_t> Marked(const MonthScan& scan, const Fill& fill) {
  return {scan.Stops.begin() + static_cast<std::ptrdiff_t>(fill.Position / 64), scan.Stops.end()};
}

// Marks of every method this machine has, for random fills whose bytes are mostly the ones that
// matter (CR, LF, Ctrl-Z, bytes from 0x80 on, which a shuffle reads as zero), each after an
// older fill that left other stops in the buffer.
TEST(MonthScanMarks, EveryMethodMarksTheStopsOfTheFill) {
  std::mt19937 random(16384);
  const Fill kFills[] = {{0, 0},      {1, 0},      {2, 0},      {3, 0},     {63, 0},     {64, 0},   {65, 0},
                         {130, 70},   {4000, 128}, {4000, 129}, {16382, 0}, {16383, 64}, {16384, 0}, {16384, 16380}};
  const std::string kBytes = "\r\r\n\n\x1a\x1a\x8d\x9a\xff\x0d\x1a abc";
  for (ScanMethod method : {ScanMethod::Portable, ScanMethod::Sse2, ScanMethod::Avx2}) {
    if (!HasScanMethod(method)) continue;
    SCOPED_TRACE("method " + std::to_string(static_cast<int>(method)));
    auto scan = std::make_unique<MonthScan>();
    scan->Method = method;
    TextStream stream;
    std::uint32_t fills = 0;
    for (const Fill& fill : kFills) {
      SCOPED_TRACE("fill of " + std::to_string(fill.Size) + " from " + std::to_string(fill.Position));
      for (int round = 0; round < 2; ++round) {  // the second over what the first left
        for (std::size_t at = 0; at < kEventBufferSize; ++at) scan->Buffer[at] = kBytes[random() % kBytes.size()];
        stream.Buffer = scan->Buffer.data();
        stream.BufferSize = kEventBufferSize;
        stream.Fill = static_cast<std::uint16_t>(fill.Size);
        stream.Position = static_cast<std::uint16_t>(fill.Position);
        stream.Fills = ++fills;
        ASSERT_TRUE(MarkFill(*scan, stream));
        EXPECT_EQ(Expected(*scan, fill), Marked(*scan, fill));
      }
    }
  }
}

// The marks are kept while the stream holds the fill they were made for, and made again for
// the next; a stream that reads into another buffer is left to the single steps.
TEST(MonthScanMarks, KeptForTheirFillOnly) {
  auto scan = std::make_unique<MonthScan>();
  TextStream stream;
  stream.Buffer = scan->Buffer.data();
  stream.BufferSize = kEventBufferSize;
  stream.Fill = 100;
  stream.Fills = 1;
  scan->Buffer[10] = '\r';
  ASSERT_TRUE(MarkFill(*scan, stream));
  EXPECT_EQ(std::uint64_t{1} << 10, scan->Stops[0]);
  scan->Buffer[20] = '\r';
  ASSERT_TRUE(MarkFill(*scan, stream));
  EXPECT_EQ(std::uint64_t{1} << 10, scan->Stops[0]) << "the same fill, marked once";
  stream.Fills = 2;
  ASSERT_TRUE(MarkFill(*scan, stream));
  EXPECT_EQ(std::uint64_t{1} << 10 | std::uint64_t{1} << 20, scan->Stops[0]);
  char other[kEventBufferSize] = {};
  stream.Buffer = other;
  stream.Fills = 3;
  EXPECT_FALSE(MarkFill(*scan, stream));
}

// The bytes past the 16 KB end the scan only as zeros: a new opening makes them so, whatever an
// instance was made with or held.
TEST(MonthScanMarks, ForgettingZeroesTheBytesPastTheBuffer) {
  auto scan = std::make_unique<MonthScan>();
  for (std::size_t at = kEventBufferSize; at < scan->Buffer.size(); ++at) scan->Buffer[at] = at % 2 ? '\r' : '\n';
  scan->Fill = 7;
  Forget(*scan);
  EXPECT_EQ(0u, scan->Fill);
  EXPECT_EQ(std::string(scan->Buffer.size() - kEventBufferSize, '\0'),
            std::string(scan->Buffer.data() + kEventBufferSize, scan->Buffer.size() - kEventBufferSize));
}

// The vector method is offered exactly where the compiler's own check of the processor finds
// AVX2 and BMI1, whichever way this build asks.
TEST(MonthScanMethods, Avx2WhereTheProcessorHasItAndBmi1) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  EXPECT_EQ(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi"), HasScanMethod(ScanMethod::Avx2));
  EXPECT_TRUE(HasScanMethod(ScanMethod::Sse2));
#else
  GTEST_SKIP() << "needs x86-64 and the compiler's processor check";
#endif
  EXPECT_TRUE(HasScanMethod(ScanMethod::Portable));
}

}  // namespace
}  // namespace kalvo::events
