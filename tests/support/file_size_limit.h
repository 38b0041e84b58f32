#pragma once
// A limit on the size of the files this process writes, for writes that stop short and then fail.

namespace kalvo::testing {

// While it lives, a write past the given size writes what fits and the next one fails with EFBIG
// instead of raising a signal.
struct FileSizeLimit {
  explicit FileSizeLimit(long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  long Previous = -1;
};

}  // namespace kalvo::testing
