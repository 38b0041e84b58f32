// The clock of kalvo-db's tests, run in their own process: one fixed morning, so that what import
// says of a rule's end is the same on whatever day they run.
#include "system/clock.h"

namespace kalvo::system {

ClockReading ReadSystemClock() { return {2025, 6, 16, 1, 8, 30, 0}; }

}  // namespace kalvo::system
