#pragma once
// The shared-read driver: a text stream whose open passes the process-wide open-mode byte, so that
// the event files can be opened for reading with deny-none sharing while others read them too.
#include <cstdint>
#include <string_view>

#include "events/text_stream.h"

namespace kalvo::events {

// The open-mode byte of the process: 02h (read and write, compatibility mode) at start-up.
extern std::uint8_t DosOpenMode;
// Read access, deny none: the mode of the event files when region locking works.
inline constexpr std::uint8_t ShareMode = 0x40;
// When true, closing an output stream ends the file with a Ctrl-Z; nothing in the program sets it.
extern bool CtrlZOnClose;

// Clears CtrlZOnClose and puts DosOpenMode back to 02h (the driver's state at start-up).
void ResetSharedDriver();
// Binds a stream to this driver; must precede an open.
void AssignShared(TextStream& stream, std::string_view name);
// The driver's operations, as placed in the stream's slots.
std::uint16_t SharedOpen(TextStream& stream);
std::uint16_t SharedRead(TextStream& stream);
std::uint16_t SharedWrite(TextStream& stream);
std::uint16_t SharedFlush(TextStream& stream);
std::uint16_t SharedClose(TextStream& stream);
// Positions an append stream at the end of its text: at the first Ctrl-Z of its last 128 bytes,
// which is cut off, or at the end of the file.
std::uint16_t SharedAppendSeek(TextStream& stream);

}  // namespace kalvo::events
