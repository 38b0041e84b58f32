#pragma once
// UTF-8 in kalvo-db: whether bytes are UTF-8, where a text may be cut, the pieces of a long text,
// the byte order mark, the control characters that nothing from outside brings in, bytes shown in
// a message, and a decoder fed a byte at a time. Every character is read by the program's own
// reader (events/utf8_character).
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

// The length of the control character that text begins with, or 0: a C0 control (TAB and the line
// ends among them) or DEL; a C1 control, U+0080..U+009F, which a terminal of 8 bits obeys as ESC
// and a letter (9Bh is CSI); or a direction override or isolate, U+202A..U+202E and
// U+2066..U+2069, which turns the text after it around. Where text is not UTF-8, a byte 80h..9Fh
// is the C1 control that every part of ISO 8859 makes of it. No text that import takes in from
// outside brings one into an event file, nor a message of kalvo-db onto a terminal.
std::size_t ControlLength(std::string_view text);
// The offset of the first control character (ControlLength) in text from offset from on, or npos.
std::size_t FirstControl(std::string_view text, std::size_t from = 0);
// A control character (ControlLength) as a message names it: a C0 control or DEL by its byte,
// "1Ah"; a C1 control or a direction mark by its code point, "\u009B"; a byte that is no UTF-8 as
// "\x9B".
std::string ControlName(std::string_view control);
// Each control character (ControlLength) of a text a blank, but a TAB where tabs are kept, and
// the rest as it is; count is increased by how many there were.
std::string ControlsAsBlanks(std::string_view text, bool keep_tabs, int& count);
// A text from outside as one line of an event file: each control character (line ends, TABs, C1
// controls, direction marks) a blank, runs of blanks one blank, and the ends trimmed.
std::string OneLine(std::string_view text);

// Bytes of a file for a message that stays valid UTF-8 and moves no terminal whatever the file
// holds: a C0 control or DEL shows as '.', a C1 control or a direction mark as "\u009B", and a
// byte that is no part of UTF-8 as \xNN.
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
