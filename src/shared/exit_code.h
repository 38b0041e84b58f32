#pragma once
// The exit statuses the program sets itself.

namespace kalvo {

// Each user error has its own status, so that a script can tell them apart; 0 is every orderly end.
enum class ExitCode : int {
  Ok = 0,
  BadDateFormat = 1,
  DateNotNumeric = 2,
  InvalidDate = 3,
  MissingMonthFile = 4,
  LockTestOpenFailed = 66,
  DirOptionFailed = 77,
  DataDirFailed = 88,
};

}  // namespace kalvo
