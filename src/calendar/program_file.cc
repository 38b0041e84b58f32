#include "calendar/program_file.h"

#include <utility>

#include "system/directories.h"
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
  ProgramFile found;
  auto opens = [&found](std::string candidate) {
    // Nearly every candidate is not there: one look at its name says so, where the open's walk
    // of the links (system/links) would look at every directory on the way first. A name not
    // there to look at is not there to open either.
    if (!system::PathExists(candidate)) return false;
    int fd = -1;
    if (system::OpenFile(candidate, system::kModeReadWrite, fd) != 0) return false;
    found = {true, std::move(candidate), fd};
    return true;
  };
  std::string bare(name);
  if (opens(bare)) return found;
  if (!places.ProgramDirectory.empty() && opens(Join(places.ProgramDirectory, name))) return found;
  std::string_view rest = places.Path;
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string_view entry = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (!entry.empty() && opens(Join(std::string(entry), name))) return found;
  }
  return {false, bare, -1};
}

}  // namespace kalvo::calendar
