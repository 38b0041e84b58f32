/*
 * Finds how many bytes of a header text to show without splitting a UTF-8 character.
 * HeaderCutLength relies on Utf8Prefix, which steps through the text by Utf8CharacterLength; a
 * step of 0 means malformed text, and the cut then falls back to counting bytes.
 */
#include "events/header_cut.h"

namespace kalvo::events {

std::size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  auto follows = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return follows(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // The second byte's narrowed range rejects overlong forms after E0 and surrogates after ED: ED
    // A0 80 gives 0.
    unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(1, low, high) && follows(2, 0x80, 0xBF) && follows(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

bool Utf8Prefix(std::string_view text, std::size_t count, std::size_t& bytes) {
  bytes = 0;
  std::size_t at = 0, characters = 0;
  while (at < text.size()) {
    std::size_t length = Utf8CharacterLength(text.substr(at));
    if (length == 0) return false;
    at += length;
    // The walk continues past count, since a malformed byte further on must still return false.
    if (++characters == count) bytes = at;
  }
  if (characters < count) bytes = at;
  return true;
}

std::size_t HeaderCutLength(std::string_view text, bool utf8) {
  std::size_t bytes = 0;
  if (utf8 && Utf8Prefix(text, kHeaderWidth, bytes)) return bytes;
  return text.size() > kHeaderWidth ? kHeaderWidth : text.size();
}

}  // namespace kalvo::events
