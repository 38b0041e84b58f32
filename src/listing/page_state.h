#pragma once
// The page counter and the page length.
#include <cstdint>

namespace kalvo::listing {

// Lines counted since the last pause, and the count after which the listing pauses.
struct PageState {
  std::int16_t LineCount = 0;
  std::int16_t PageLength = 21;
};

// Adds to the counter. NOPAUSE never resets it, so a long run stops the count at its largest
// value instead of wrapping to a negative one (which would never pass the page length again).
inline void CountLines(PageState& page, int lines) {
  int count = page.LineCount + lines;
  page.LineCount = static_cast<std::int16_t>(count > 32767 ? 32767 : count);
}

}  // namespace kalvo::listing
