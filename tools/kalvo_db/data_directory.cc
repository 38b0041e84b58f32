#include "data_directory.h"

#include <array>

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
  for (int month = 1; month <= 12; ++month) {
    std::array<char, 9> name = events::MonthFileNameFor(month);
    if (system::PathExists(std::string(name.data(), name.size()))) return ".";
  }
  std::string personal =
      system::PersonalDataDirectory(system::GetEnvironment("XDG_DATA_HOME"), system::GetEnvironment("HOME"));
  for (const std::string& dir : {personal, system::InstalledDatabaseDirectory()}) {
    if (!dir.empty() && system::IsDirectory(dir)) return dir;
  }
  return ".";
}

}  // namespace kalvo::db
