#include "files/data_directory.h"

#include "events/event_files.h"
#include "system/data_places.h"

namespace kalvo::db {

std::string DataDirectoryToRead() {
  // kalvo-db has no "=dir" word: KALVO names the directory, or the rule's fall-backs do.
  return system::ChooseDataDirectory(system::DataDirFactsNow(false, events::HoldsMonthFile())).Dir;
}

}  // namespace kalvo::db
