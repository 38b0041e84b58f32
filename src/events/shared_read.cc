/*
 * Opens, closes and positions a text stream's file using settings held for the whole process.
 * AssignShared binds SharedOpen; OpenStream later calls it with the wanted mode already in the
 * stream, and it fills the other slots, so reads and writes then run through the common transfers.
 * An append open first passes through SharedAppendSeek and continues as output. The mode byte is
 * read at the moment of opening, so changing it leaves files already open as they are.
 */
#include "events/shared_read.h"

#include <cstring>

#include "events/event_format.h"
#include "system/files.h"

namespace kalvo::events {

namespace {
constexpr std::uint8_t kStartMode = system::kModeReadWrite;
constexpr std::int64_t kTailSize = 128;

std::uint8_t open_mode = kStartMode;
bool ctrl_z_on_close = false;

std::uint16_t Status(int error) { return static_cast<std::uint16_t>(error); }
}  // namespace

std::uint8_t DosOpenMode() { return open_mode; }

std::uint8_t SetDosOpenMode(std::uint8_t mode) {
  std::uint8_t before = open_mode;
  open_mode = mode;
  return before;
}

bool CtrlZOnClose() { return ctrl_z_on_close; }

void SetCtrlZOnClose(bool on) { ctrl_z_on_close = on; }

void ResetSharedDriver() {
  open_mode = kStartMode;
  ctrl_z_on_close = false;
}

void AssignShared(TextStream& stream, std::string_view name) { BindStream(stream, name, SharedOpen); }

std::uint16_t SharedOpen(TextStream& stream) {
  int fd = -1;
  int error = stream.Mode == StreamMode::ModeOutput ? system::CreateFile(stream.Name.data(), open_mode, fd)
                                                    : system::OpenFile(stream.Name.data(), open_mode, fd);
  if (error != 0) return Status(error);
  // Set before the append seek, which reaches the file through this handle.
  stream.Handle = static_cast<std::uint16_t>(fd);
  stream.CloseSlot = SharedClose;
  if (stream.Mode == StreamMode::ModeAppend) {
    if (std::uint16_t status = SharedAppendSeek(stream); status != 0) {
      // The stream stays closed and can be opened again: its handle must not stay behind.
      system::CloseFile(fd);
      stream.Handle = kNoHandle;
      return status;
    }
    // From here on an append is plain output: the choice of transfer below and CloseStream's last
    // write both go by this mode.
    stream.Mode = StreamMode::ModeOutput;
  }
  stream.TransferSlot = stream.Mode == StreamMode::ModeInput ? FileRead : FileWrite;
  stream.FlushSlot = FileFlush;
  stream.Position = 0;
  stream.Fill = 0;
  return 0;
}

std::uint16_t SharedClose(TextStream& stream) {
  // CloseStream has run the transfer for pending text before this slot, so the buffer can be
  // reused for the one mark byte.
  if (stream.Mode == StreamMode::ModeOutput && ctrl_z_on_close) {
    stream.InlineBuffer[0] = kCtrlZ;
    stream.Buffer = stream.InlineBuffer.data();
    stream.Position = 1;
    if (std::uint16_t status = FileWrite(stream); status != 0) return status;
  }
  std::uint16_t status = Status(system::CloseFile(stream.Handle));
  stream.Handle = kNoHandle;
  stream.Position = 0;
  stream.Fill = 0;
  return status;
}

std::uint16_t SharedAppendSeek(TextStream& stream) {
  std::int64_t size = 0;
  if (int error = system::SeekFile(stream.Handle, 0, system::SeekOrigin::End, size); error != 0) return Status(error);
  // A file of 1000 bytes is searched from 872, one shorter than 128 from its start.
  std::int64_t start = size >= kTailSize ? size - kTailSize : 0;
  std::int64_t at = 0;
  if (int error = system::SeekFile(stream.Handle, start, system::SeekOrigin::Start, at); error != 0) {
    return Status(error);
  }
  // The tail is read into the inline buffer and searched there, whichever buffer the stream has.
  std::size_t got = 0;
  if (int error = system::ReadFile(stream.Handle, stream.InlineBuffer.data(), stream.InlineBuffer.size(), got);
      error != 0) {
    return Status(error);
  }
  stream.Position = 0;
  stream.Fill = static_cast<std::uint16_t>(got);
  // Without a Ctrl-Z the file position stays where the read left it, behind the tail.
  const void* ctrl_z = std::memchr(stream.InlineBuffer.data(), kCtrlZ, got);
  if (ctrl_z != nullptr) {
    auto index = static_cast<const char*>(ctrl_z) - stream.InlineBuffer.data();
    if (int error = system::SeekFile(stream.Handle, start + index, system::SeekOrigin::Start, at); error != 0) {
      return Status(error);
    }
    // FileWrite takes Position as its byte count, so it must be 0 to cut. In the 1000-byte file, a
    // Ctrl-Z at index 100 leaves 972 bytes.
    stream.Position = 0;
    if (std::uint16_t status = FileWrite(stream); status != 0) return status;  // cuts the file here
  }
  return 0;
}

}  // namespace kalvo::events
