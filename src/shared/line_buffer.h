#pragma once
// The line buffer that the event files fill and the listing rewrites in place.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvo {

// The widest line kept; the rest of a longer line is read and dropped.
inline constexpr std::size_t kLineWidth = 255;

// 255 positions and a length, not a std::string: a shorter line leaves the positions past its
// end as the last line left them, and the readers of a line test fixed positions.
struct LineBuffer {
  std::array<char, kLineWidth> Chars{};  // position p (from 1) is Chars[p - 1]
  std::uint8_t Length = 0;
};

}  // namespace kalvo
