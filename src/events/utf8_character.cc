/*
 * Checks a single character at the start of a text. The lead byte gives the number of continuation
 * bytes and the bounds of the first one, and a length comes back only when each byte fits.
 */
#include "events/utf8_character.h"

namespace kalvo::events {

Utf8Lead ReadUtf8Lead(unsigned char lead) {
  if (lead < 0x80) return {0};
  if (lead >= 0xC2 && lead <= 0xDF) return {1};
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0h 9Fh would be overlong, and EDh A0h would start a surrogate.
    return {2, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80), static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return {3, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80), static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
  }
  return {};  // a continuation byte, C0h and C1h (overlong only), F5h..FFh
}

std::size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty()) return 0;
  Utf8Lead lead = ReadUtf8Lead(static_cast<unsigned char>(text[0]));
  if (lead.Follow < 0) return 0;
  std::size_t length = static_cast<std::size_t>(lead.Follow) + 1;
  // Tested before the loop, so that text[i] stays inside a text cut off in mid-character.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < (i == 1 ? lead.Low : 0x80) || byte > (i == 1 ? lead.High : 0xBF)) return 0;
  }
  return length;
}

}  // namespace kalvo::events
