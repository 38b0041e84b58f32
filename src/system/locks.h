#pragma once
// Region locks on open files, and the DOS version the lock service is asked about.
#include <cstdint>

namespace kalvo::system {

struct DosVersion {
  std::uint8_t Major = 0, Minor = 0;
};

// The version the lock service reports: region locking is always there.
DosVersion GetDosVersion();
// Locks a byte range without waiting; 0, or the errno (another process holds an overlapping lock).
int LockRegion(int fd, std::int64_t offset, std::int64_t length);
// Unlocks a byte range; 0 or the errno.
int UnlockRegion(int fd, std::int64_t offset, std::int64_t length);

}  // namespace kalvo::system
