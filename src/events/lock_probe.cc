#include "events/lock_probe.h"

#include "events/shared_read.h"
#include "system/files.h"

namespace kalvo::events {

std::uint16_t LockRegion(const LockState& locks, std::uint16_t handle, std::int32_t offset, std::int32_t length) {
  if (locks.Dos.Major < 3) return 1;
  return static_cast<std::uint16_t>(system::LockRegion(handle, offset, length));
}

std::uint16_t UnlockRegion(const LockState& locks, std::uint16_t handle, std::int32_t offset, std::int32_t length) {
  if (locks.Dos.Major < 3) return 1;
  return static_cast<std::uint16_t>(system::UnlockRegion(handle, offset, length));
}

MaybeUserError LockingProbe(LockState& locks, const calendar::ProgramSearchPlaces& places) {
  locks.SharingAvailable = false;
  if (locks.Dos.Major <= 2) return std::nullopt;
  calendar::ProgramFile program = calendar::FindProgramFile(calendar::kProgramFileName, places);
  if (!program.Found) return std::nullopt;
  // The search's open is this one when the mode asks for read and write access, as it does at
  // start-up; another mode opens the file afresh.
  int fd = program.Handle;
  if ((DosOpenMode() & system::kAccessBits) != system::kModeReadWrite) {
    system::CloseFile(fd);
    if (system::OpenFile(program.Path, DosOpenMode(), fd) != 0) {
      return UserError{ExitCode::LockTestOpenFailed, "Unable to open " + program.Path + " for Locking test"};
    }
  }
  auto handle = static_cast<std::uint16_t>(fd);
  if (LockRegion(locks, handle, kProbeOffset, kProbeLength) == 0) {
    UnlockRegion(locks, handle, kProbeOffset, kProbeLength);  // its outcome changes nothing
    locks.SharingAvailable = true;
  }
  system::CloseFile(fd);
  return std::nullopt;
}

}  // namespace kalvo::events
