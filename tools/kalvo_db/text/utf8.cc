#include "text/utf8.h"

#include "events/utf8_character.h"

namespace kalvo::db {

bool HasByteOrderMark(std::string_view bytes) { return bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark; }

std::string_view WithoutByteOrderMark(std::string_view bytes) {
  if (HasByteOrderMark(bytes)) bytes.remove_prefix(kByteOrderMark.size());
  return bytes;
}

bool IsValidUtf8(std::string_view bytes) { return FirstInvalidUtf8(bytes) == std::string_view::npos; }

std::size_t FirstInvalidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = events::Utf8CharacterLength(text.substr(i));
    if (length == 0) return i;
    i += length;
  }
  return std::string_view::npos;
}

std::size_t CharacterBoundary(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text.size();
  std::size_t cut = size;
  // Back over continuation bytes to the start of the character that the cut would split.
  while (cut > 0 && size - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return size;  // no UTF-8 here: any cut will do
  return cut;
}

std::vector<std::string_view> TextPieces(std::string_view text, std::size_t width) {
  std::vector<std::string_view> pieces;
  while (text.size() > width) {
    std::size_t cut = CharacterBoundary(text, width);
    std::size_t blank = text.rfind(' ', cut);
    if (blank != std::string_view::npos && blank > 0) cut = blank;
    if (cut == 0) cut = width;
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  pieces.push_back(text);
  return pieces;
}

std::string Printable(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    auto c = static_cast<unsigned char>(bytes.front());
    std::size_t length = events::Utf8CharacterLength(bytes);
    if (length == 0) {
      constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
      length = 1;
    } else if (c < 0x20 || c == 0x7F) {
      shown += '.';
    } else {
      shown.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return shown;
}

int FeedUtf8(Utf8Decoder& decoder, unsigned char c) {
  if (decoder.Need > 0) {
    if (c >= decoder.Low && c <= decoder.High) {
      decoder.Low = 0x80;
      decoder.High = 0xBF;
      if (--decoder.Need == 0) decoder.Lead = -1;
      return -1;
    }
    int blamed = decoder.Lead;
    decoder = Utf8Decoder();
    FeedUtf8(decoder, c);
    return blamed;
  }
  events::Utf8Lead lead = events::ReadUtf8Lead(c);
  if (lead.Follow == 0) return -1;
  if (lead.Follow < 0) {
    decoder = Utf8Decoder();
    return c;
  }
  decoder = {lead.Follow, lead.Low, lead.High, c};
  return -1;
}

int Utf8CutShort(const Utf8Decoder& decoder) { return decoder.Need > 0 ? decoder.Lead : -1; }

}  // namespace kalvo::db
