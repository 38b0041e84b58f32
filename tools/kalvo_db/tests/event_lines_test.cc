/*
 * Pins how entry lines sort and how raw bytes become lines. The order looks at a line's first ten
 * characters and takes them as unsigned bytes. The split ends a line at CR LF, CR or LF and stops
 * at the first Ctrl-Z, noting its line and whether anything but Ctrl-Z follows it.
 */
#include "entries/event_lines.h"

#include <gtest/gtest.h>

namespace kalvo::db {
namespace {

// Two lines and whether the first sorts before the second.
struct KeyCase {
  const char* Name;
  std::string A, B;
  bool Less;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.Name; }
};

// A blank is 0x20, '0' is 0x30 and '?' is 0x3F, so the spelling of a wildcard decides where it
// sorts. The byte 0x80 is 128 and comes after 'z' (122); as a signed char it would be -128 and
// come first.
const KeyCase kKeyCases[] = {
    {"TypeOrder", "B1231     x", "R0101     x", true},
    {"UpperBeforeLower", "S0101     x", "s0101     x", true},
    {"BlanksBeforeZeros", "R  16     x", "R0016     x", true},
    {"QuestionMarksAfterTwelve", "R1216     x", "R??16     x", true},
    {"NoYearBeforeAYear", "S1216     x", "S12161760 x", true},
    {"FlagBlankBeforeWeekdayBeforeC", "R12      2x", "R12      Cx", true},
    {"OnlyTenColumnsCount", "S0101     b", "S0101     a", false},
    {"HighBytesAfterTheClosingLine", "\x80" "0101     x", "zzzzzzzzzz", false},
    {"ClosingLineBelowHighBytes", "zzzzzzzzzz", "\x80" "0101     x", true},
    {"ShorterPrefixFirst", "S01", "S0101     x", true},
};

class KeyOrder : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyOrder, ComparesTheFirstTenCharactersAsUnsignedBytes) {
  EXPECT_EQ(GetParam().Less, KeyLess(GetParam().A, GetParam().B));
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyOrder, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SplitRawLines, TellsEachLineEndAndStopsAtACtrlZ) {
  // The first CR after d is followed by another CR, so it ends d by itself; the second pairs with
  // the LF and ends an empty line. That makes e the sixth line.
  const std::string bytes("a\r\nb\rc\nd\r\r\ne\x1A\x1A", 14);  // the lines point into it
  RawFile raw = SplitRawLines(bytes);
  ASSERT_EQ(6u, raw.Lines.size());
  const std::vector<std::pair<std::string, LineEnd>> expected = {
      {"a", LineEnd::CrLf}, {"b", LineEnd::Cr}, {"c", LineEnd::Lf},
      {"d", LineEnd::Cr},   {"", LineEnd::CrLf}, {"e", LineEnd::None}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].first, raw.Lines[i].Text) << i;
    EXPECT_EQ(expected[i].second, raw.Lines[i].End) << i;
  }
  EXPECT_TRUE(raw.HasCtrlZ);
  EXPECT_EQ(6, raw.CtrlZLine);
  EXPECT_FALSE(raw.BytesAfterCtrlZ);  // only more Ctrl-Z

  // The literal is split because b is a hex digit and would be read into the escape.
  RawFile hidden = SplitRawLines("a\r\n\x1A" "b\r\nc\r\n");
  ASSERT_EQ(1u, hidden.Lines.size());
  EXPECT_EQ(2, hidden.CtrlZLine);
  EXPECT_TRUE(hidden.BytesAfterCtrlZ);
  EXPECT_EQ(2, hidden.LinesAfterCtrlZ);
}

}  // namespace
}  // namespace kalvo::db
