/*
 * Runs buffered text input and output over a file through four replaceable operations, and
 * supplies the ordinary driver for them. Binding sets just the open slot; a successful open fills
 * the transfer, flush and close slots according to the mode. Input is consumed from Position up to
 * Fill and refilled when the two meet, while output gathers below Position and leaves when the
 * buffer is full or the stream is closed. Reading and writing lines report failures through
 * IoError, whereas opening and closing return them.
 */
#include "events/text_stream.h"

#include <algorithm>
#include <cstring>

#include "events/event_format.h"
#include "system/files.h"

namespace kalvo::events {

namespace {

std::uint16_t StandardClose(TextStream& stream) {
  auto status = static_cast<std::uint16_t>(system::CloseFile(stream.Handle));
  stream.Handle = kNoHandle;
  return status;
}

std::uint16_t StandardOpen(TextStream& stream) {
  int fd = -1;
  int error = 0;
  if (stream.Mode == StreamMode::ModeOutput) {
    error = system::CreateFile(stream.Name.data(), system::kModeReadWrite, fd);
  } else {
    std::uint8_t mode = stream.Mode == StreamMode::ModeInput ? system::kModeRead : system::kModeReadWrite;
    error = system::OpenFile(stream.Name.data(), mode, fd);
  }
  if (error != 0) return static_cast<std::uint16_t>(error);
  stream.Handle = static_cast<std::uint16_t>(fd);
  stream.CloseSlot = StandardClose;
  // Unlike the shared driver's append, this goes to the physical end and does not look for a
  // Ctrl-Z.
  if (stream.Mode == StreamMode::ModeAppend) {
    std::int64_t end = 0;
    if (int seek_error = system::SeekFile(fd, 0, system::SeekOrigin::End, end); seek_error != 0) {
      StandardClose(stream);
      return static_cast<std::uint16_t>(seek_error);
    }
    stream.Mode = StreamMode::ModeOutput;
  }
  stream.TransferSlot = stream.Mode == StreamMode::ModeInput ? FileRead : FileWrite;
  stream.FlushSlot = FileFlush;
  stream.Position = 0;
  stream.Fill = 0;
  return 0;
}

// Refills an input buffer that has been used up; false at the end of the file or on an error.
bool Refill(TextStream& stream) {
  if (std::uint16_t error = stream.TransferSlot(stream); error != 0) {
    stream.IoError = error;
    return false;
  }
  // Counted even when no byte came, since the transfer has reset Position and Fill by then.
  ++stream.Fills;
  return stream.Fill != 0;
}

}  // namespace

void SetStreamName(TextStream& stream, std::string_view name) {
  std::size_t n = std::min<std::size_t>(name.size(), stream.Name.size() - 1);
  std::memcpy(stream.Name.data(), name.data(), n);
  stream.Name[n] = '\0';
}

// Closes nothing, so a file still open on the stream would lose its handle here.
void BindStream(TextStream& stream, std::string_view name, StreamOperation open_slot) {
  stream.Handle = kNoHandle;
  stream.Mode = StreamMode::ModeClosed;
  stream.BufferSize = static_cast<std::uint16_t>(stream.InlineBuffer.size());
  stream.Buffer = stream.InlineBuffer.data();
  stream.OpenSlot = open_slot;
  SetStreamName(stream, name);
}

void AssignFile(TextStream& stream, std::string_view name) { BindStream(stream, name, StandardOpen); }

std::uint16_t FileRead(TextStream& stream) {
  std::size_t got = 0;
  // On an error Position and Fill keep their values, so the buffer still counts as used up and the
  // next test tries the read again.
  if (int error = system::ReadFile(stream.Handle, stream.Buffer, stream.BufferSize, got); error != 0) {
    return static_cast<std::uint16_t>(error);
  }
  stream.Position = 0;
  stream.Fill = static_cast<std::uint16_t>(got);
  return 0;
}

std::uint16_t FileWrite(TextStream& stream) {
  if (int error = system::WriteFile(stream.Handle, stream.Buffer, stream.Position); error != 0) {
    return static_cast<std::uint16_t>(error);
  }
  stream.Position = 0;
  stream.Fill = 0;
  return 0;
}

std::uint16_t FileFlush(TextStream&) { return 0; }

std::uint16_t OpenStream(TextStream& stream, StreamMode mode) {
  if (stream.Mode != StreamMode::ModeClosed) CloseStream(stream);
  // The driver's open reads the mode to choose how to open, and may turn an append into output.
  stream.Mode = mode;
  stream.Position = 0;
  stream.Fill = 0;
  stream.IoError = 0;
  ++stream.Fills;
  std::uint16_t status = stream.OpenSlot(stream);
  // A failed open may leave the close slot unset; the closed mode keeps the next OpenStream from
  // calling it.
  if (status != 0) stream.Mode = StreamMode::ModeClosed;
  return status;
}

void InstallBuffer(TextStream& stream, char* buffer, std::uint16_t size) {
  stream.Buffer = buffer;
  stream.BufferSize = size;
  // Bytes held in the old buffer are dropped although the file position has already moved past
  // them, hence the call right after opening.
  stream.Position = 0;
  stream.Fill = 0;
  ++stream.Fills;
}

bool AtEndOfFile(TextStream& stream) {
  if (stream.Position == stream.Fill && !Refill(stream)) return true;
  // The Ctrl-Z is not consumed, so asking again gives the same answer.
  return stream.Buffer[stream.Position] == kCtrlZ;
}

// At the end of the file this yields length 0, just like an empty line; callers tell the two apart
// with AtEndOfFile beforehand.
void ReadLine(TextStream& stream, LineBuffer& line) {
  std::size_t length = 0;
  for (;;) {
    if (stream.Position == stream.Fill && !Refill(stream)) break;
    const char* begin = stream.Buffer + stream.Position;
    const char* end = stream.Buffer + stream.Fill;
    // Two library scans beat one loop over both bytes: lines are short and a Ctrl-Z is rare.
    const char* stop = static_cast<const char*>(std::memchr(begin, '\r', static_cast<std::size_t>(end - begin)));
    if (stop == nullptr) stop = end;
    // Searched only up to the CR, so a Ctrl-Z behind it is left for the next call.
    if (const void* ctrl_z = std::memchr(begin, kCtrlZ, static_cast<std::size_t>(stop - begin))) {
      stop = static_cast<const char*>(ctrl_z);
    }
    // Past 255 characters the rest of the line is read and dropped.
    std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(stop - begin), line.Chars.size() - length);
    std::memcpy(line.Chars.data() + length, begin, keep);
    length += keep;
    stream.Position = static_cast<std::uint16_t>(stop - stream.Buffer);
    // Neither stop was in this fill: the line goes on in the next one, appended at length.
    if (stop == end) continue;
    if (*stop == kCtrlZ) break;  // the end of the file; the Ctrl-Z stays unread
    ++stream.Position;           // the CR
    // The CR may be the last byte of a fill with its LF first in the next. If no more bytes come,
    // the line is complete anyway.
    if (stream.Position == stream.Fill && !Refill(stream)) break;
    if (stream.Buffer[stream.Position] == '\n') ++stream.Position;
    break;
  }
  line.Length = static_cast<std::uint8_t>(length);
}

void WriteText(TextStream& stream, std::string_view text) {
  for (char c : text) {
    stream.Buffer[stream.Position++] = c;
    // Emptied as soon as it is full, so the next character has room: 130 characters into an empty
    // 128-byte buffer make one transfer and leave 2 pending.
    if (stream.Position == stream.BufferSize) {
      if (std::uint16_t error = stream.TransferSlot(stream); error != 0) {
        stream.IoError = error;
        return;
      }
    }
  }
  if (std::uint16_t error = stream.FlushSlot(stream); error != 0) stream.IoError = error;
}

std::uint16_t CloseStream(TextStream& stream) {
  std::uint16_t status = 0;
  // Output alone, because the transfer of an input stream would read. The close slot runs even if
  // this write fails, and the write's error is the one returned.
  if (stream.Mode == StreamMode::ModeOutput) status = stream.TransferSlot(stream);
  std::uint16_t closed = stream.CloseSlot(stream);
  stream.Mode = StreamMode::ModeClosed;
  return status != 0 ? status : closed;
}

}  // namespace kalvo::events
