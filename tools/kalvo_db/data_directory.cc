#include "data_directory.h"

#include <cstdlib>

#include "run/run_sequence.h"

namespace kalvo::db {

std::string DataDirectoryToRead() {
  const char* kalvo = std::getenv("KALVO");
  // The program keeps only the first characters of KALVO, and so does this.
  if (kalvo != nullptr && *kalvo != '\0') return std::string(kalvo).substr(0, run::kDataDirLimit);
  return ".";
}

}  // namespace kalvo::db
