#include "calendar/run_once.h"

#include <cerrno>

#include "system/fatal.h"
#include "system/files.h"

namespace kalvo::calendar {

RunOnceVerdict CheckRunOnce(const RunClock& clock, const ProgramSearchPlaces& places) {
  ProgramFile program = FindProgramFile(kProgramFileName, places);
  if (!program.Found) return RunOnceVerdict::GoOn;
  int fd = program.Handle;  // the search's open is the one with read and write access this needs
  system::FileTime stamp;  // zero when it cannot be read: never a real date
  system::GetFileTime(fd, stamp);
  if (stamp.Year == clock.Year && stamp.Month == clock.Month && stamp.Day == clock.Day) {
    return RunOnceVerdict::AlreadyRanToday;  // the file is left for the system to close
  }
  system::FileTime today = {clock.Year, clock.Month, clock.Day, clock.Hour, clock.Minute, clock.Second & ~1};
  // Only the file's owner may set a chosen time; another user sharing the file who may write it
  // may still set it to now, which carries the same date, and the day is marked for all of them.
  if (system::SetFileTime(fd, today) == EPERM) system::TouchFile(fd);
  if (int error = system::CloseFile(fd); error != 0) system::FatalErrorReport(error);
  return RunOnceVerdict::GoOn;
}

}  // namespace kalvo::calendar
