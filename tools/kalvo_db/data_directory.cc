#include "data_directory.h"

#include "events/event_files.h"
#include "run/run_sequence.h"
#include "system/data_places.h"
#include "system/environment.h"
#include "system/directories.h"

namespace kalvo::db {

std::string DataDirectoryToRead() {
  // The program keeps only the first characters of KALVO, and so does this.
  std::string kalvo = system::GetEnvironment("KALVO").value_or("").substr(0, run::kDataDirLimit);
  if (!kalvo.empty()) return kalvo;
  if (events::HoldsMonthFile()) return ".";
  for (const std::string& dir : system::FallbackDataDirectories()) {
    if (!dir.empty() && system::IsDirectory(dir)) return dir;
  }
  return ".";
}

}  // namespace kalvo::db
