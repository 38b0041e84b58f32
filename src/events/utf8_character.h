#pragma once
// The one reader of UTF-8 characters (RFC 3629) that the header cut and kalvo-db share.
#include <cstddef>
#include <string_view>

namespace kalvo::events {

// What the first byte of a UTF-8 character says of the rest: how many continuation bytes follow,
// and the range the first of them must lie in, which rules out overlong forms, surrogates and
// code points past U+10FFFF; the others lie in 80h..BFh.
struct Utf8Lead {
  int Follow = -1;  // 0 for ASCII; -1 when no character starts with this byte
  unsigned char Low = 0x80, High = 0xBF;
};

// The lead byte's rule.
Utf8Lead ReadUtf8Lead(unsigned char lead);
// The length of the well-formed UTF-8 character that starts text, or 0 when none does or text is
// empty.
std::size_t Utf8CharacterLength(std::string_view text);

}  // namespace kalvo::events
