#pragma once
// The buffered text layer: the stream record, its operation slots, and the line rules of the
// event files on top of them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "shared/line_buffer.h"

namespace kalvo::events {

// The lines of a stream are read into the program's line buffer.
using kalvo::LineBuffer;

// Copies exactly n positions (those after them keep what they hold) in overlapping 16-byte
// pieces: a line is a few dozen characters, and the string instructions a compiler picks for a
// bounded copy start slowly.
inline void CopyPositions(char* to, const char* from, std::size_t n) {
  if (n >= 16) {
    for (std::size_t at = 0; at + 16 < n; at += 16) std::memcpy(to + at, from + at, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else {
    for (std::size_t at = 0; at < n; ++at) to[at] = from[at];
  }
}

enum class StreamMode : std::uint8_t { ModeClosed, ModeInput, ModeOutput, ModeAppend };

struct TextStream;
// An operation in a stream's slot: 0, or the error number of what failed.
using StreamOperation = std::uint16_t (*)(TextStream&);

inline constexpr std::uint16_t kNoHandle = 0xFFFF;

// A buffered text stream. The driver bound to it fills the slots; the layer drives it through them.
struct TextStream {
  TextStream() { Buffer = InlineBuffer.data(); }  // the inline buffer exists by then
  TextStream(const TextStream&) = delete;  // Buffer may point into the record itself
  TextStream& operator=(const TextStream&) = delete;

  std::uint16_t Handle = kNoHandle;
  StreamMode Mode = StreamMode::ModeClosed;
  std::uint16_t BufferSize = 128;
  std::uint16_t Position = 0;  // next byte to take (input) or to put (output)
  std::uint16_t Fill = 0;      // valid bytes in the buffer (input)
  char* Buffer = nullptr;  // the inline buffer, or one the owner installed
  StreamOperation OpenSlot = nullptr;
  StreamOperation TransferSlot = nullptr;
  StreamOperation FlushSlot = nullptr;
  StreamOperation CloseSlot = nullptr;
  std::array<char, 80> Name{};  // NUL-terminated, at most 79 characters
  std::array<char, 128> InlineBuffer{};
  std::uint16_t IoError = 0;  // the pending error of the last read, write or end-of-file test
  // Counts the refills, openings and buffers put in place: whoever keeps what it found in the
  // buffer tells by an unchanged count that the bytes are still the ones it looked at.
  std::uint32_t Fills = 0;
};

// Binds a closed stream, with its inline buffer, to the driver whose open is in open_slot.
void BindStream(TextStream& stream, std::string_view name, StreamOperation open_slot);
// Binds a stream to the ordinary driver, which opens for reading with mode byte 00h.
void AssignFile(TextStream& stream, std::string_view name);
// The transfers of a stream open on a file, whichever driver opened it, as placed in its slots:
// a read fills the buffer from the file; a write empties the buffer into it (at Position 0 a
// zero-length write, which sets the file's size to the current file position); a flush has
// nothing to do, as the bytes go to the file a buffer at a time.
std::uint16_t FileRead(TextStream& stream);
std::uint16_t FileWrite(TextStream& stream);
std::uint16_t FileFlush(TextStream& stream);
// Copies a name into the stream's name field, cut to 79 characters.
void SetStreamName(TextStream& stream, std::string_view name);
// Opens for reading, writing (create or truncate) or appending: 0 or the open's error number, and
// on failure the stream stays closed. A stream that is open is closed first.
std::uint16_t OpenStream(TextStream& stream, StreamMode mode);
// Puts another buffer in place of the inline one, right after opening.
void InstallBuffer(TextStream& stream, char* buffer, std::uint16_t size);
// True at a Ctrl-Z or when no byte is left. A failed refill sets IoError and counts as the end.
bool AtEndOfFile(TextStream& stream);
// Reads one line: up to CR, one LF after it skipped, at most 255 characters kept; stops before a
// Ctrl-Z. Writes positions 1..n of the line and its length only. A failed read sets IoError.
void ReadLine(TextStream& stream, LineBuffer& line);
// Writes text through the buffer; the flush slot runs after it. A failed write sets IoError.
void WriteText(TextStream& stream, std::string_view text);
// Closes the stream: pending output first, then the close slot. 0 or the first error number.
std::uint16_t CloseStream(TextStream& stream);

}  // namespace kalvo::events
