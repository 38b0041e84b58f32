#pragma once
// A descriptor on /dev/null, for in-process runs whose console output nobody reads.

namespace kalvo::testing {

// /dev/null opened for reading and writing once per process; every write succeeds, every read
// finds the end of input. -1 when it cannot be opened.
int NullDevice();

}  // namespace kalvo::testing
