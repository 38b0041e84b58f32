/*
 * Walks bytes one UTF-8 character at a time to validate them, cut them into pieces, and find, name
 * or replace control characters. The length of a character comes from events::Utf8CharacterLength,
 * where 0 means malformed; loops that must get past such a byte step over it singly. ControlLength
 * decides what counts as a control for the searching and blanking functions. FeedUtf8 does the
 * checking for input that arrives byte by byte, with its state in a Utf8Decoder that the caller
 * keeps.
 */
#include "text/utf8.h"

#include <algorithm>

#include "events/utf8_character.h"

namespace kalvo::db {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The code point of one well-formed UTF-8 character of two bytes or more.
char32_t CodePoint(std::string_view character) {
  auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(character[i])); };
  // The mask drops the length bits of the first byte: 1Fh for two bytes, 0Fh for three, 07h for
  // four. E2 80 AE gives 2, then 80h, then 202Eh.
  char32_t code = byte(0) & (0x7F >> character.size());
  for (std::size_t i = 1; i < character.size(); ++i) code = (code << 6) | (byte(i) & 0x3F);
  return code;
}

// The C1 controls and the marks that turn the direction of the text after them.
bool IsControlPoint(char32_t code) {
  return (code >= 0x80 && code <= 0x9F) || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

// substr stops at the end of a shorter text, which then simply compares unequal.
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

// Steps back at most three bytes, as a UTF-8 character has no more than four. For 61 C3 A9 and
// size 2, the byte at 2 is a continuation, so the cut moves to 1, before the C3.
std::size_t CharacterBoundary(std::string_view text, std::size_t size) {
  if (size >= text.size()) return text.size();
  std::size_t cut = size;
  // Back over continuation bytes to the start of the character that the cut would split.
  while (cut > 0 && size - cut < 3 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  if ((static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) return size;  // no UTF-8 here: any cut will do
  return cut;
}

// Width must be at least 1, or the loop would take nothing off the text. A text that fits, even an
// empty one, comes back as one piece. The pieces are views into text and last only as long as its
// bytes.
std::vector<std::string_view> TextPieces(std::string_view text, std::size_t width) {
  std::vector<std::string_view> pieces;
  while (text.size() > width) {
    std::size_t cut = CharacterBoundary(text, width);
    // The search includes the byte at the cut itself, since that blank is dropped: "ab cd" at
    // width 2 gives "ab" and "cd". A blank at offset 0 is passed over, as it would make an empty
    // piece.
    std::size_t blank = text.rfind(' ', cut);
    if (blank != std::string_view::npos && blank > 0) cut = blank;
    // The first character is wider than width; cutting at width keeps the loop moving.
    if (cut == 0) cut = width;
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  pieces.push_back(text);
  return pieces;
}

std::size_t ControlLength(std::string_view text) {
  if (text.empty()) return 0;
  auto c = static_cast<unsigned char>(text.front());
  if (c < 0x20 || c == 0x7F) return 1;
  std::size_t length = events::Utf8CharacterLength(text);
  // A lone 9Bh is malformed and counts as one byte, while C2 9B is the character U+009B and counts
  // as two.
  if (length == 0) return c >= 0x80 && c <= 0x9F ? 1 : 0;
  return length > 1 && IsControlPoint(CodePoint(text.substr(0, length))) ? length : 0;
}

// Moves by whole characters, so the 9Bh inside C3 9B is not taken for a control. For the same
// reason, from should be the start of a character.
std::size_t FirstControl(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size();) {
    if (ControlLength(text.substr(i)) > 0) return i;
    std::size_t length = events::Utf8CharacterLength(text.substr(i));
    i += length == 0 ? 1 : length;
  }
  return std::string_view::npos;
}

// Expects exactly the bytes that ControlLength measured, and at least one.
std::string ControlName(std::string_view control) {
  auto c = static_cast<unsigned char>(control.front());
  if (c < 0x80) return std::string(1, kHex[c >> 4]) + kHex[c & 15] + "h";
  if (control.size() == 1) return std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
  char32_t code = CodePoint(control);
  std::string name = "\\u";
  // Four digits are enough, as the highest control point is U+2069.
  for (int shift = 12; shift >= 0; shift -= 4) name += kHex[(code >> shift) & 15];
  return name;
}

std::string ControlsAsBlanks(std::string_view text, bool keep_tabs, int& count) {
  std::string blanked;
  blanked.reserve(text.size());
  while (!text.empty()) {
    std::size_t control = keep_tabs && text.front() == '\t' ? 0 : ControlLength(text);
    // Malformed bytes have length 0; the minimum of 1 keeps the loop from standing still.
    std::size_t length = control > 0 ? control : std::max<std::size_t>(1, events::Utf8CharacterLength(text));
    if (control > 0) {
      blanked.push_back(' ');
      ++count;
    } else {
      blanked.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
  return blanked;
}

std::string OneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  while (!text.empty()) {
    std::size_t control = ControlLength(text);
    std::size_t length = control > 0 ? control : std::max<std::size_t>(1, events::Utf8CharacterLength(text));
    bool blank = control > 0 || text.front() == ' ';
    if (!blank) {
      line.append(text.substr(0, length));
    } else if (!line.empty() && line.back() != ' ') {
      line.push_back(' ');
    }
    text.remove_prefix(length);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Unlike ControlLength, this tests for malformed bytes first, so a lone 9Bh shows as \x9B and not
// as a code point. Line ends show as '.' too.
std::string Printable(std::string_view bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    auto c = static_cast<unsigned char>(bytes.front());
    std::size_t length = events::Utf8CharacterLength(bytes);
    if (length == 0) {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
      length = 1;
    } else if (c < 0x20 || c == 0x7F) {
      shown += '.';
    } else if (length > 1 && IsControlPoint(CodePoint(bytes.substr(0, length)))) {
      shown += ControlName(bytes.substr(0, length));
    } else {
      shown.append(bytes.substr(0, length));
    }
    bytes.remove_prefix(length);
  }
  return shown;
}

// Call it for the bytes in order with the same decoder, then Utf8CutShort after the last one,
// since a character left unfinished is not reported here.
int FeedUtf8(Utf8Decoder& decoder, unsigned char c) {
  if (decoder.Need > 0) {
    if (c >= decoder.Low && c <= decoder.High) {
      // The first byte may narrow the range of the byte right after it; later ones have the full
      // range again.
      decoder.Low = 0x80;
      decoder.High = 0xBF;
      if (--decoder.Need == 0) decoder.Lead = -1;
      return -1;
    }
    int blamed = decoder.Lead;
    decoder = Utf8Decoder();
    // The byte that broke the sequence may itself start a character: after E2 41, E2 is blamed and
    // 41 is read afresh. The decoder was just reset, so this goes one level deep.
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
