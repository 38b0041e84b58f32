/*
 * Checks the length Utf8CharacterLength reports for the character at the start of a text, or 0
 * where no well-formed UTF-8 character starts. One parameterized test runs over a table of texts,
 * most of them at the edges of the valid ranges.
 */
#include "events/utf8_character.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvo::events {
namespace {

// A text and the length of the character it starts with; 0: none.
struct LengthCase {
  const char* Name;
  // A std::string, so that the "Nul" row can hold one NUL byte and differ from the empty text.
  std::string Text;
  std::size_t Expected;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.Name; }
};

// Limits are tested from both sides. E0 9F BF would be U+07FF, which fits in two bytes, so it
// gives 0, while E0 A0 80 is U+0800 and gives 3.
const LengthCase kLengthCases[] = {
    {"Empty", "", 0},
    {"Ascii", "ab", 1},
    {"Nul", std::string(1, '\0'), 1},
    {"TwoBytes", "\xC3\xA9x", 2},
    {"ThreeBytes", "\xE2\x96\xA0", 3},
    {"FourBytes", "\xF0\x9F\x8E\x82", 4},
    {"LoneContinuationByte", "\x80", 0},
    {"LowestTwoBytes", "\xC2\x80", 2},
    {"OverlongTwoBytes", "\xC1\xBF", 0},
    {"OverlongThreeBytes", "\xE0\x9F\xBF", 0},
    {"LowestThreeBytes", "\xE0\xA0\x80", 3},
    {"Surrogate", "\xED\xA0\x80", 0},
    {"LastBeforeTheSurrogates", "\xED\x9F\xBF", 3},
    {"OverlongFourBytes", "\xF0\x8F\xBF\xBF", 0},
    {"LowestFourBytes", "\xF0\x90\x80\x80", 4},
    {"LastCodePoint", "\xF4\x8F\xBF\xBF", 4},
    {"PastTheLastCodePoint", "\xF4\x90\x80\x80", 0},
    {"LeadF5", "\xF5\x80\x80\x80", 0},
    {"CutShort", "\xE2\x96", 0},
    {"SecondContinuationOutOfRange", "\xE2\x96\x20", 0},
    {"CodePage437", "\xFE\xAE", 0},
};

class Utf8Length : public ::testing::TestWithParam<LengthCase> {};

TEST_P(Utf8Length, TakesOnlyWellFormedCharacters) {
  EXPECT_EQ(GetParam().Expected, Utf8CharacterLength(GetParam().Text));
}

INSTANTIATE_TEST_SUITE_P(Characters, Utf8Length, ::testing::ValuesIn(kLengthCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::events
