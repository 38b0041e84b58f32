#pragma once
// The shared-read driver: a text stream whose open passes the process-wide open-mode byte, so that
// the event files can be opened for reading with deny-none sharing while others read them too.
#include <cstdint>
#include <string_view>

#include "events/text_stream.h"
#include "system/files.h"

namespace kalvo::events {

// Read access, deny none: the mode of the event files when region locking works.
inline constexpr std::uint8_t ShareMode = system::kModeRead | system::kDenyNone;

// The driver's two settings are the events subsystem's own, kept in its file and reached only
// through these calls: the open-mode byte of the process (read and write, compatibility mode,
// at start-up), which the driver's opens and the locking probe pass ...
std::uint8_t DosOpenMode();
// ... set for a while by whoever opens with another mode; returns the mode it replaces, for the
// caller to put back.
std::uint8_t SetDosOpenMode(std::uint8_t mode);
// ... and whether closing an output stream ends the file with a Ctrl-Z (nothing in the program
// sets it).
bool CtrlZOnClose();
void SetCtrlZOnClose(bool on);
// Clears CtrlZOnClose and puts DosOpenMode back to its start-up value.
void ResetSharedDriver();
// Binds a stream to this driver; must precede an open.
void AssignShared(TextStream& stream, std::string_view name);
// The driver's operations, as placed in the stream's slots; its transfers are the stream's own
// (FileRead, FileWrite, FileFlush).
std::uint16_t SharedOpen(TextStream& stream);
std::uint16_t SharedClose(TextStream& stream);
// Positions an append stream at the end of its text: at the first Ctrl-Z of its last 128 bytes,
// which is cut off, or at the end of the file.
std::uint16_t SharedAppendSeek(TextStream& stream);

}  // namespace kalvo::events
