// Fuzz target: the text layer's line reading (AtEndOfFile, ReadLine) over arbitrary file bytes,
// through a memory driver that hands out short reads and may fail, and through the real drivers on
// a file. Every line read is compared with an independent model of the line rules.
//
// Input: byte 0-1 the installed buffer size (1..16384), byte 2 the largest read the memory driver
// hands out (0: as much as the buffer takes), byte 3 the read after which it fails (0: never) and
// whether the file pass uses the shared-read driver (bit 7); the rest is the file.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "events/shared_read.h"
#include "events/text_stream.h"

namespace {

using kalvo::events::LineBuffer;
using kalvo::events::StreamMode;
using kalvo::events::TextStream;

constexpr char kCtrlZ = 0x1A;
constexpr std::uint16_t kInjectedError = 5;  // EIO

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "line reading: %s\n", what);
  std::abort();
}

// The line rules, written from their statement and nothing else: a line runs to CR, one LF after
// the CR belongs to it, 255 characters are kept, and a Ctrl-Z or the end of the bytes ends the file.
std::vector<LineBuffer> ModelLines(std::string_view file) {
  std::vector<LineBuffer> lines;
  LineBuffer line;
  std::size_t at = 0;
  while (at < file.size() && file[at] != kCtrlZ) {
    std::size_t length = 0;
    while (at < file.size() && file[at] != '\r' && file[at] != kCtrlZ) {
      if (length < line.Chars.size()) line.Chars[length++] = file[at];
      ++at;
    }
    line.Length = static_cast<std::uint8_t>(length);
    if (at < file.size() && file[at] == '\r') {
      ++at;
      if (at < file.size() && file[at] == '\n') ++at;
    }
    lines.push_back(line);
  }
  return lines;
}

// Reads lines the way the event files do, until the end of the file or a failed read. A read that
// consumes nothing while the file is not at its end would loop for ever: that is a failure too.
std::vector<LineBuffer> ReadAll(TextStream& stream, std::size_t file_size) {
  std::vector<LineBuffer> lines;
  LineBuffer line;
  while (!AtEndOfFile(stream) && stream.IoError == 0) {
    ReadLine(stream, line);
    lines.push_back(line);
    if (lines.size() > file_size + 1) Fail("more lines than bytes");
  }
  return lines;
}

void ExpectSame(const std::vector<LineBuffer>& model, const std::vector<LineBuffer>& got) {
  if (model.size() != got.size()) Fail("line count differs from the model");
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (model[i].Length != got[i].Length) Fail("line length differs from the model");
    // The whole buffer: positions past the length must hold what the earlier lines left there.
    if (model[i].Chars != got[i].Chars) Fail("line buffer differs from the model");
  }
}

// The memory driver: the file comes from the input, in pieces of at most kChunk bytes.
struct MemoryFile {
  std::string_view Bytes;
  std::size_t At = 0;
  std::size_t Chunk = 0;
  unsigned Reads = 0;
  unsigned FailAtRead = 0;
} memory;

std::uint16_t MemoryRead(TextStream& stream) {
  if (memory.FailAtRead != 0 && ++memory.Reads == memory.FailAtRead) return kInjectedError;
  std::size_t n = std::min<std::size_t>(stream.BufferSize, memory.Bytes.size() - memory.At);
  if (memory.Chunk != 0) n = std::min(n, memory.Chunk);
  std::memcpy(stream.Buffer, memory.Bytes.data() + memory.At, n);
  memory.At += n;
  stream.Position = 0;
  stream.Fill = static_cast<std::uint16_t>(n);
  return 0;
}

std::uint16_t MemoryNothing(TextStream&) { return 0; }

std::uint16_t MemoryOpen(TextStream& stream) {
  stream.Handle = 0;
  stream.TransferSlot = MemoryRead;
  stream.FlushSlot = MemoryNothing;
  stream.CloseSlot = MemoryNothing;
  return 0;
}

// One scratch directory per process: the workers of a -fork run must not share a file.
const std::filesystem::path& ScratchFile() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kalvo-fuzz-lines-" + std::to_string(std::random_device()()));
  static const std::filesystem::path path = [] {
    std::filesystem::create_directories(dir);
    std::atexit([] { std::filesystem::remove_all(dir); });
    return dir / "KALVO.DEC";
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, 4> control{};
  std::size_t control_size = std::min(size, control.size());
  std::memcpy(control.data(), data, control_size);
  std::string_view file(reinterpret_cast<const char*>(data) + control_size, size - control_size);
  auto buffer_size = static_cast<std::uint16_t>(1 + (control[0] | control[1] << 8) % 16384);
  // A buffer of exactly the installed size, so that a byte written past it is caught.
  std::vector<char> buffer(buffer_size);
  std::vector<LineBuffer> model = ModelLines(file);

  memory = {file, 0, control[2], 0, control[3] & 0x7Fu};
  TextStream stream;
  stream.OpenSlot = MemoryOpen;
  if (OpenStream(stream, StreamMode::ModeInput) != 0) Fail("memory open failed");
  InstallBuffer(stream, buffer.data(), buffer_size);
  std::vector<LineBuffer> lines = ReadAll(stream, file.size());
  if (stream.IoError == 0) {
    ExpectSame(model, lines);
  } else if (stream.IoError != kInjectedError || lines.size() > model.size()) {
    Fail("a failed read was not reported as it happened");
  }
  CloseStream(stream);

  {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  TextStream on_disk;
  std::uint8_t saved_mode = kalvo::events::DosOpenMode();
  if (control[3] & 0x80) {
    kalvo::events::AssignShared(on_disk, ScratchFile().string());
    kalvo::events::SetDosOpenMode(kalvo::events::ShareMode);  // as the event files are opened
  } else {
    AssignFile(on_disk, ScratchFile().string());
  }
  std::uint16_t opened = OpenStream(on_disk, StreamMode::ModeInput);
  kalvo::events::SetDosOpenMode(saved_mode);
  if (opened != 0) Fail("file open failed");
  InstallBuffer(on_disk, buffer.data(), buffer_size);
  lines = ReadAll(on_disk, file.size());
  if (on_disk.IoError != 0) Fail("reading a file failed");
  ExpectSame(model, lines);
  if (CloseStream(on_disk) != 0) Fail("close failed");
  return 0;
}
