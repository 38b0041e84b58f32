// The installed database's place, built into each program: the shipped one looks beside its own
// bin/ directory, so that a prefix given only at install time, a staged install moved into place
// and a relocated tree each find their own; the test build looks where its tests put one.
#include "system/data_places.h"
#include "system/environment.h"

#ifndef KALVO_INSTALLED_DATABASE
#define KALVO_INSTALLED_DATABASE "../share/kalvo"
#endif

namespace kalvo::system {

std::string InstalledDatabaseDirectory() {
  return InstalledDatabaseFrom(RunningProgramDirectory(), KALVO_INSTALLED_DATABASE);
}

}  // namespace kalvo::system
