/*
 * Works out the fallback directories for the event files from the environment and the program's
 * place. Paths are only composed here; whether they exist is left to the caller.
 */
#include "system/data_places.h"

#include <filesystem>

#include "system/environment.h"

namespace kalvo::system {

std::string PersonalDataDirectory(const std::optional<std::string>& xdg_data_home,
                                  const std::optional<std::string>& home) {
  if (xdg_data_home && !xdg_data_home->empty() && xdg_data_home->front() == '/') return *xdg_data_home + "/kalvo";
  if (home && !home->empty()) return *home + "/.local/share/kalvo";
  return {};
}

std::array<std::string, 2> FallbackDataDirectories() {
  return {PersonalDataDirectory(GetEnvironment("XDG_DATA_HOME"), GetEnvironment("HOME")), InstalledDatabaseDirectory()};
}

std::string InstalledDatabaseFrom(std::string_view program_dir, std::string_view setting) {
  std::filesystem::path path(setting);
  // An absolute setting works even when program_dir is empty.
  if (!path.is_absolute()) {
    if (program_dir.empty()) return {};
    path = std::filesystem::path(program_dir) / path;
  }
  std::string plain = path.lexically_normal().string();
  // Normalising keeps a trailing slash, so "/p/share/kalvo/" loses it here; the size test spares
  // the root "/".
  if (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  return plain;
}

}  // namespace kalvo::system
