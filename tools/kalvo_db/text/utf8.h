#pragma once
// UTF-8 in kalvo-db: whether bytes are UTF-8, where a text may be cut, the pieces of a long text,
// the byte order mark, bytes shown in a message, and a decoder fed a byte at a time. Every
// character is read by the program's own reader (events/utf8_character).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// The UTF-8 byte order mark that some editors and apps put before the first line.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Whether bytes begin with the byte order mark.
bool HasByteOrderMark(std::string_view bytes);
// The bytes without a byte order mark in front.
std::string_view WithoutByteOrderMark(std::string_view bytes);

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// The offset of the first byte that is not part of well-formed UTF-8, or npos.
std::size_t FirstInvalidUtf8(std::string_view text);
// The length of the longest start of text, at most size bytes, that cuts no UTF-8 character.
std::size_t CharacterBoundary(std::string_view text, std::size_t size);
// A text cut into pieces of at most width bytes: at the last blank that fits, which neither piece
// keeps, and otherwise between two UTF-8 characters, never inside one.
std::vector<std::string_view> TextPieces(std::string_view text, std::size_t width);
// Bytes of a file for a message that stays valid UTF-8 whatever the file holds: a control
// character shows as '.', a byte that is no part of UTF-8 as \xNN.
std::string Printable(std::string_view bytes);

// A UTF-8 decoder fed one byte at a time, for a file read in pieces: the character under way.
struct Utf8Decoder {
  int Need = 0;                           // continuation bytes still to come
  unsigned char Low = 0x80, High = 0xBF;  // the range of the next one
  int Lead = -1;                          // the first byte of the character under way
};
// Feeds one byte; -1, or the byte to blame for text that is not UTF-8 (the first of a broken
// sequence, whose bytes after it then start afresh).
int FeedUtf8(Utf8Decoder& decoder, unsigned char c);
// At the end of a text: the first byte of a character cut short there, or -1.
int Utf8CutShort(const Utf8Decoder& decoder);

}  // namespace kalvo::db
