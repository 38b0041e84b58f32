#pragma once
// Text in the old code pages and in the character sets that address books name, as UTF-8. The
// one unit of kalvo-db that speaks to iconv.
#include <string>
#include <string_view>

namespace kalvo::db {

// Whether kalvo-db knows this code page by name for the event files: CP437, CP1252 or LATIN1.
bool IsKnownCodePage(std::string_view name);
// The bytes of code page 437 as UTF-8; ASCII stays as it is. Never fails: every byte is a character.
std::string Cp437ToUtf8(std::string_view text);

// A converter from one character set into UTF-8, open for as long as it lives.
class Utf8Converter {
 public:
  // A converter from a code page kalvo-db knows (IsKnownCodePage) or a character set by iconv's
  // name (ISO-8859-1, WINDOWS-1252, ...).
  explicit Utf8Converter(std::string_view from);
  ~Utf8Converter();
  Utf8Converter(const Utf8Converter&) = delete;
  Utf8Converter& operator=(const Utf8Converter&) = delete;

  // Whether this system can convert from that set.
  bool IsOpen() const;
  // The text as UTF-8; false when a byte is not in the set, or the text ends inside a character.
  bool Convert(std::string_view text, std::string& utf8);

 private:
  bool Cp437 = false;      // code page 437 goes through its own table
  void* Handle = nullptr;  // iconv's, when open
};

// Text in a named character set (CHARSET=ISO-8859-1, WINDOWS-1252, UTF-8, ...) as UTF-8; false
// when the set is unknown or the text is not in it.
bool ToUtf8(std::string_view text, std::string_view charset, std::string& utf8);

}  // namespace kalvo::db
