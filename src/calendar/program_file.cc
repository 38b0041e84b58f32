/*
 * Finds a file by trying to open candidate paths in turn, stopping at the first success. The
 * places are passed in, so the search itself does not read the environment.
 */
#include "calendar/program_file.h"

#include "system/environment.h"
#include "system/files.h"

namespace kalvo::calendar {

namespace {
// The directory must not be empty, since back() needs a character; both callers check this first.
std::string Join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.back() != '/') path += '/';
  path.append(name);
  return path;
}
}  // namespace

ProgramSearchPlaces PlacesOfThisProcess() {
  return {system::RunningProgramDirectory(), system::GetEnvironment("PATH").value_or("")};
}

ProgramFile FindProgramFile(std::string_view name, const ProgramSearchPlaces& places) {
  std::string bare(name);
  if (system::CanOpenForReadWrite(bare)) return {true, bare};
  if (!places.ProgramDirectory.empty()) {
    std::string candidate = Join(places.ProgramDirectory, name);
    if (system::CanOpenForReadWrite(candidate)) return {true, candidate};
  }
  std::string_view rest = places.Path;
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    // Without another colon this was the last entry, and the emptied rest ends the loop.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    // "/a::/b" yields just /a and /b.
    if (entry.empty()) continue;
    std::string candidate = Join(std::string(entry), name);
    if (system::CanOpenForReadWrite(candidate)) return {true, candidate};
  }
  return {false, bare};
}

}  // namespace kalvo::calendar
