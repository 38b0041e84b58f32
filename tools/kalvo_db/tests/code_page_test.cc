#include "text/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvo::db {
namespace {

// kalvo-db reads code page 437 through its own table, for fix --from-encoding CP437 and for the
// lines an export finds not to be UTF-8: it gives what iconv's IBM437 gives for every byte.
TEST(CodePage437, AgreesWithIconvOnEveryByte) {
  Utf8Converter iconv("IBM437");
  if (!iconv.IsOpen()) GTEST_SKIP() << "this system's iconv has no IBM437 to compare with";
  for (int byte = 0; byte < 256; ++byte) {
    std::string text(1, static_cast<char>(byte)), expected;
    ASSERT_TRUE(iconv.Convert(text, expected)) << byte;
    EXPECT_EQ(expected, Cp437ToUtf8(text)) << byte;
  }
}

// A code page name, a text in it, and what the converter makes of it; an empty result: refused.
struct ConvertCase {
  const char* Name;
  const char* CodePage;
  std::string Text, Utf8;
  friend void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.Name; }
};

const ConvertCase kConvertCases[] = {
    {"Cp437", "CP437", "Caf\x82 \xE1", "Caf\xC3\xA9 \xC3\x9F"},
    {"Cp1252", "CP1252", "\x80 J\xFCrgen", "\xE2\x82\xAC J\xC3\xBCrgen"},
    {"Cp1252WithoutTheByte", "CP1252", "a\x81", ""},
    {"Latin1", "LATIN1", "Ren\xE9", "Ren\xC3\xA9"},
    {"CharsetByIconvName", "ISO-8859-1", "\xC6", "\xC3\x86"},
};

class CodePageText : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(CodePageText, BecomesUtf8) {
  Utf8Converter converter(GetParam().CodePage);
  ASSERT_TRUE(converter.IsOpen());
  std::string utf8;
  bool converted = converter.Convert(GetParam().Text, utf8);
  EXPECT_EQ(!GetParam().Utf8.empty(), converted);
  if (converted) EXPECT_EQ(GetParam().Utf8, utf8);
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageText, ::testing::ValuesIn(kConvertCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// One converter for many texts: a text that ends inside UTF-7's base64 run leaves nothing to the
// next.
TEST(CodePageText, EachStartsInTheInitialState) {
  Utf8Converter converter("UTF-7");
  if (!converter.IsOpen()) GTEST_SKIP() << "this system's iconv has no UTF-7";
  std::string utf8;
  converter.Convert("Ann+AJs", utf8);
  ASSERT_TRUE(converter.Convert("Lee", utf8));
  EXPECT_EQ("Lee", utf8);
}

TEST(CodePage, KnowsThreeByNameAndRefusesAnUnknownSet) {
  EXPECT_TRUE(IsKnownCodePage("CP437"));
  EXPECT_TRUE(IsKnownCodePage("CP1252"));
  EXPECT_TRUE(IsKnownCodePage("LATIN1"));
  EXPECT_FALSE(IsKnownCodePage("EBCDIC"));
  EXPECT_FALSE(Utf8Converter("NO-SUCH-CHARSET").IsOpen());
  std::string utf8;
  EXPECT_FALSE(ToUtf8("abc", "NO-SUCH-CHARSET", utf8));
}

}  // namespace
}  // namespace kalvo::db
