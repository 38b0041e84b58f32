/*
 * Checks how many bytes of a header line survive the cut at fifty: plain bytes when the flag is
 * off, whole characters when it is on and the text is valid UTF-8. One parameterised test feeds a
 * table of texts to HeaderCutLength, and each row becomes a test named after it.
 */
#include "events/header_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvo::events {
namespace {

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

struct CutCase {
  const char* Name;
  std::string Text;
  bool Utf8;
  std::size_t Expected;
  friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.Name; }
};

// The whole text decides whether characters are counted. In the stray-byte row, 29 two-byte
// characters fill bytes 0 to 57 and the bad byte sits at 58, past the cut, yet the result is 50
// bytes. Valid three-byte text gives 50 * 3 = 150.
const CutCase kCutCases[] = {
    {"ShortStaysWhole", "History of December", false, 19},
    {"AsciiAtFiftyBytes", Repeated("a", 60), false, 50},
    {"AsciiOnUtf8AtFiftyCharacters", Repeated("a", 60), true, 50},
    {"TwoByteCharactersAtFiftyBytesInC", Repeated("\xC3\xA9", 60), false, 50},
    {"TwoByteCharactersAtFiftyCharacters", Repeated("\xC3\xA9", 60), true, 100},
    {"ThreeByteCharacters", Repeated("\xE2\x96\xA0", 55), true, 150},
    {"FourByteCharacters", Repeated("\xF0\x9F\x8E\x84", 51), true, 200},
    {"ShortUtf8StaysWhole", "Gr\xC3\xBC\xC3\x9F" "e", true, 7},
    {"StrayContinuationByteIsCutAtFiftyBytes", Repeated("\xC3\xA9", 29) + "\xA9" + Repeated("a", 10), true, 50},
    {"OverlongFormIsNoUtf8", "\xC0\x80" + Repeated("a", 60), true, 50},
    {"SurrogateIsNoUtf8", "\xED\xA0\x80" + Repeated("a", 60), true, 50},
    {"FourByteLeadWithoutItsBytesIsNoUtf8", "\xF0" + Repeated("\xC3\xA9", 60), true, 50},
    {"CodePage437IsNoUtf8", Repeated("\xFE\xAE\xAF", 20), true, 50},
    {"CharacterCutShortAtTheEndIsNoUtf8", Repeated("b", 55) + "\xE2\x96", true, 50},
};

class HeaderCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(HeaderCut, KeepsFiftyBytesOrFiftyWholeCharacters) {
  EXPECT_EQ(GetParam().Expected, HeaderCutLength(GetParam().Text, GetParam().Utf8));
}

INSTANTIATE_TEST_SUITE_P(Lines, HeaderCut, ::testing::ValuesIn(kCutCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kalvo::events
