#pragma once
// How much of a header line the file block shows.
#include <cstddef>
#include <string_view>

namespace kalvo::events {

// The most a header line shows: 50 characters.
inline constexpr std::size_t kHeaderWidth = 50;

// The length, in bytes, that a header text (without its '!') is cut to: 50 bytes; on a UTF-8
// console 50 characters for a text that is valid UTF-8 throughout, so that no character is cut
// in two. A text that is not valid UTF-8 is cut at 50 bytes there too.
std::size_t HeaderCutLength(std::string_view text, bool utf8);
// The length of the longest start of the text that is whole UTF-8 characters, at most count of
// them; false when the text is not valid UTF-8 throughout (a stray, overlong or surrogate form).
bool Utf8Prefix(std::string_view text, std::size_t count, std::size_t& bytes);

}  // namespace kalvo::events
