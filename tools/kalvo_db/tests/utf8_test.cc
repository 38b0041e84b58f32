#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvo::db {
namespace {

// The first byte the decoder blames in text, fed a byte at a time, or -1.
int FirstBlamed(std::string_view text) {
  Utf8Decoder decoder;
  for (char c : text) {
    if (int blamed = FeedUtf8(decoder, static_cast<unsigned char>(c)); blamed >= 0) return blamed;
  }
  return Utf8CutShort(decoder);
}

// What the whole-text reader blames: the byte where the first broken character starts, or -1.
int FirstInvalidByte(std::string_view text) {
  std::size_t at = FirstInvalidUtf8(text);
  return at == std::string_view::npos ? -1 : static_cast<unsigned char>(text[at]);
}

// The decoder that check feeds a piece of the file at a time and the reader that every other text
// goes through agree on every text of two bytes, and on every three bytes after a lead of a
// character of three or four.
TEST(Utf8Decoder, BlamesWhatTheWholeTextReaderBlames) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      std::string text{static_cast<char>(a), static_cast<char>(b)};
      ASSERT_EQ(FirstInvalidByte(text), FirstBlamed(text)) << a << " " << b;
      if (a < 0xE0 || a > 0xF4) continue;
      for (int c = 0; c < 256; ++c) {
        std::string three = text + static_cast<char>(c);
        ASSERT_EQ(FirstInvalidByte(three), FirstBlamed(three)) << a << " " << b << " " << c;
      }
    }
  }
}

TEST(Utf8Decoder, StartsAfreshAfterABrokenCharacter) {
  Utf8Decoder decoder;
  EXPECT_EQ(-1, FeedUtf8(decoder, 0xC3));
  EXPECT_EQ(0xC3, FeedUtf8(decoder, 0xE2));  // the broken one is blamed, the new lead is under way
  EXPECT_EQ(-1, FeedUtf8(decoder, 0x96));
  EXPECT_EQ(0xE2, Utf8CutShort(decoder));
  EXPECT_EQ(-1, FeedUtf8(decoder, 0xA0));
  EXPECT_EQ(-1, Utf8CutShort(decoder));
}

struct PrintableCase {
  const char* Name;
  std::string Bytes, Shown;
  friend void PrintTo(const PrintableCase& c, std::ostream* os) { *os << c.Name; }
};

const PrintableCase kPrintableCases[] = {
    {"TextStays", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    {"ControlsAreDots", std::string("a\0b\tc\x7F", 6), "a.b.c."},
    {"StrayBytesInHex", "Caf\x82 \xFF", "Caf\\x82 \\xFF"},
    {"CutCharacterInHex", "ab\xE2\x96", "ab\\xE2\\x96"},
};

class PrintableText : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableText, StaysValidUtf8) {
  EXPECT_EQ(GetParam().Shown, Printable(GetParam().Bytes));
  EXPECT_TRUE(IsValidUtf8(Printable(GetParam().Bytes)));
}

INSTANTIATE_TEST_SUITE_P(Bytes, PrintableText, ::testing::ValuesIn(kPrintableCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ByteOrderMark, IsDroppedOnlyInFront) {
  EXPECT_EQ("!Own", WithoutByteOrderMark("\xEF\xBB\xBF!Own"));
  EXPECT_EQ("a\xEF\xBB\xBF", WithoutByteOrderMark("a\xEF\xBB\xBF"));
  EXPECT_EQ("\xEF\xBB", WithoutByteOrderMark("\xEF\xBB"));
}

}  // namespace
}  // namespace kalvo::db
