/*
 * Measures how much of a header line to show, by whole characters or else by bytes.
 */
#include "events/header_cut.h"

#include "events/utf8_character.h"

namespace kalvo::events {

bool Utf8Prefix(std::string_view text, std::size_t count, std::size_t& bytes) {
  bytes = 0;
  std::size_t at = 0, characters = 0;
  while (at < text.size()) {
    std::size_t length = Utf8CharacterLength(text.substr(at));
    if (length == 0) return false;
    at += length;
    // The walk goes on past the cut, as a bad byte later still fails the text.
    if (++characters == count) bytes = at;
  }
  if (characters < count) bytes = at;
  return true;
}

std::size_t HeaderCutLength(std::string_view text, bool utf8) {
  std::size_t bytes = 0;
  if (utf8 && Utf8Prefix(text, kHeaderWidth, bytes)) return bytes;
  // A failed walk also ends here, its count unused.
  return text.size() > kHeaderWidth ? kHeaderWidth : text.size();
}

}  // namespace kalvo::events
