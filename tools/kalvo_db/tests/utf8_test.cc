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
    {"C1ControlsByCodePoint", "a\xC2\x9B" "b\xC2\x80\xC2\x9F", "a\\u009Bb\\u0080\\u009F"},
    {"DirectionMarksByCodePoint", "\xE2\x80\xAE" "x\xE2\x81\xA6" "y\xE2\x80\xA9", "\\u202Ex\\u2066y\xE2\x80\xA9"},
    {"LettersBesideThemStay", "\xC2\xA0\xC2\xBF\xE2\x80\xAF", "\xC2\xA0\xC2\xBF\xE2\x80\xAF"},
    {"Latin1ControlByteInHex", "a\x9B" "b", "a\\x9Bb"},
};

class PrintableText : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableText, StaysValidUtf8) {
  EXPECT_EQ(GetParam().Shown, Printable(GetParam().Bytes));
  EXPECT_TRUE(IsValidUtf8(Printable(GetParam().Bytes)));
}

INSTANTIATE_TEST_SUITE_P(Bytes, PrintableText, ::testing::ValuesIn(kPrintableCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Texts from outside and the one line of an event file that each becomes.
struct OneLineCase {
  const char* Name;
  std::string Text, Line;
  friend void PrintTo(const OneLineCase& c, std::ostream* os) { *os << c.Name; }
};

const OneLineCase kOneLineCases[] = {
    {"TextStays", "Gr\xC3\xBC\xC3\x9F" "e", "Gr\xC3\xBC\xC3\x9F" "e"},
    {"LineEndsAndTabsAreBlanks", "a\r\nb\tc", "a b c"},
    {"RunsOfBlanksAreOne", "  a   b  ", "a b"},
    {"C0AndDelAreBlanks", std::string("a\x1B[2Jb\x07\x7F" "c\0d", 11), "a [2Jb c d"},
    {"C1ControlsAreBlanks", "a\xC2\x9B" "2Jb\xC2\x9D" "0;title\xC2\x9C" "c", "a 2Jb 0;title c"},
    {"DirectionMarksAreBlanks", "\xE2\x80\xAA" "abc\xE2\x80\xAC \xE2\x80\xAE" "def\xE2\x81\xA9", "abc def"},
    {"NeighboursOfTheMarksStay", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
     "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    {"NoBreakSpaceStays", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
};

class OneLineText : public ::testing::TestWithParam<OneLineCase> {};

TEST_P(OneLineText, HoldsNoControlCharacter) {
  std::string line = OneLine(GetParam().Text);
  EXPECT_EQ(GetParam().Line, line);
  EXPECT_EQ(std::string::npos, FirstControl(line));
}

INSTANTIATE_TEST_SUITE_P(Texts, OneLineText, ::testing::ValuesIn(kOneLineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ControlsAsBlanks, ChangesNothingElse) {
  int count = 0;
  EXPECT_EQ("  a  b\t\xC3\xBC  c ", ControlsAsBlanks("\x1B a\xC2\x9B b\t\xC3\xBC\xE2\x80\xAE c\x7F", true, count));
  EXPECT_EQ(4, count);
  EXPECT_EQ("a b", ControlsAsBlanks("a\tb", false, count));
  EXPECT_EQ(5, count);
}

// Every code point of the Basic Multilingual Plane and a few beyond: the control characters are
// exactly C0, DEL, C1 and the direction overrides and isolates, each named as messages name it.
TEST(ControlLength, IsC0DelC1AndTheDirectionMarks) {
  for (char32_t code = 0; code < 0x10000; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    std::string character;
    if (code < 0x80) {
      character = {static_cast<char>(code)};
    } else if (code < 0x800) {
      character = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F))};
    } else {
      character = {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (code & 0x3F))};
    }
    bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) ||
                   (code >= 0x2066 && code <= 0x2069);
    ASSERT_EQ(control ? character.size() : 0u, ControlLength(character + "x")) << std::hex << static_cast<unsigned>(code);
    ASSERT_EQ(control ? 1u : std::string::npos, FirstControl("x" + character)) << std::hex << static_cast<unsigned>(code);
  }
  EXPECT_EQ(0u, ControlLength("\xF0\x9F\x8E\x82"));
  EXPECT_EQ("1Bh", ControlName("\x1B"));
  EXPECT_EQ("7Fh", ControlName("\x7F"));
  EXPECT_EQ("\\u009B", ControlName("\xC2\x9B"));
  EXPECT_EQ("\\u2067", ControlName("\xE2\x81\xA7"));
  // A byte 80h..9Fh that is no part of UTF-8 is the C1 control of ISO 8859; the others are letters there.
  EXPECT_EQ(1u, ControlLength("\x9B"));
  EXPECT_EQ("\\x9B", ControlName("\x9B"));
  EXPECT_EQ(0u, ControlLength("\xFC"));
  EXPECT_EQ(3u, FirstControl("J\xFCr\x85g", 1));
  EXPECT_EQ(std::string::npos, FirstControl("a\x1B", 2));
}

TEST(ByteOrderMark, IsDroppedOnlyInFront) {
  EXPECT_EQ("!Own", WithoutByteOrderMark("\xEF\xBB\xBF!Own"));
  EXPECT_EQ("a\xEF\xBB\xBF", WithoutByteOrderMark("a\xEF\xBB\xBF"));
  EXPECT_EQ("\xEF\xBB", WithoutByteOrderMark("\xEF\xBB"));
}

}  // namespace
}  // namespace kalvo::db
