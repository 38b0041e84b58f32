#pragma once
// Whether region locking works here, tried once per run on the program's own file.
#include <cstdint>

#include "calendar/program_file.h"
#include "shared/user_error.h"
#include "system/locks.h"

namespace kalvo::events {

// The lock service's state: the DOS version read at start-up and the probe's verdict.
struct LockState {
  system::DosVersion Dos;
  bool SharingAvailable = false;
};

// The probe region: the first 10000 bytes of the program file, whatever its size.
inline constexpr std::int32_t kProbeOffset = 0;
inline constexpr std::int32_t kProbeLength = 10000;

// Locks a region of an open file: 0, 1 before DOS 3 (no call made), or the error number.
std::uint16_t LockRegion(const LockState& locks, std::uint16_t handle, std::int32_t offset, std::int32_t length);
// Unlocks a region: the same results.
std::uint16_t UnlockRegion(const LockState& locks, std::uint16_t handle, std::int32_t offset, std::int32_t length);
// Sets SharingAvailable. A program file found but not openable is the user error
// LockTestOpenFailed, and nothing is written.
MaybeUserError LockingProbe(LockState& locks, const calendar::ProgramSearchPlaces& places);

}  // namespace kalvo::events
