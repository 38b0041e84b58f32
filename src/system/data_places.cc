#include "system/data_places.h"

#include <filesystem>

#include "system/directories.h"
#include "system/environment.h"

namespace kalvo::system {

namespace {

// A directory with a name joined to it: "/" and "kalvo" give "/kalvo", not "//kalvo".
std::string Joined(std::string dir, std::string_view name) {
  while (!dir.empty() && dir.back() == '/') dir.pop_back();
  return dir + "/" + std::string(name);
}

}  // namespace

std::string PersonalDataDirectory(const std::optional<std::string>& xdg_data_home,
                                  const std::optional<std::string>& home) {
  if (xdg_data_home && !xdg_data_home->empty() && xdg_data_home->front() == '/') return Joined(*xdg_data_home, "kalvo");
  if (home && !home->empty()) return Joined(*home, ".local/share/kalvo");
  return {};
}

std::array<std::string, 2> FallbackDataDirectories() {
  return {PersonalDataDirectory(GetEnvironment("XDG_DATA_HOME"), GetEnvironment("HOME")), InstalledDatabaseDirectory()};
}

std::string InstalledDatabaseFrom(std::string_view program_dir, std::string_view setting) {
  std::filesystem::path path(setting);
  if (!path.is_absolute()) {
    if (program_dir.empty()) return {};
    path = std::filesystem::path(program_dir) / path;
  }
  std::string plain = path.lexically_normal().string();
  if (plain.size() > 1 && plain.back() == '/') plain.pop_back();
  return plain;
}

std::string KalvoDirectory(const std::optional<std::string>& kalvo) {
  return kalvo.value_or("").substr(0, kDataDirLimit);
}

DataDirChoice ChooseDataDirectory(const DataDirFacts& facts) {
  if (std::string kalvo = KalvoDirectory(facts.Kalvo); !kalvo.empty()) return {DataDirSource::Kalvo, kalvo};
  if (facts.DirWord) return {DataDirSource::DirWord, "."};
  if (facts.MonthFileHere) return {DataDirSource::Current, "."};
  for (std::size_t i = 0; i < facts.Fallbacks.size(); ++i) {
    if (!facts.Fallbacks[i].empty() && facts.CanEnter[i]) return {DataDirSource::Fallback, facts.Fallbacks[i]};
  }
  return {DataDirSource::Current, "."};
}

DataDirFacts DataDirFactsNow(bool dir_word, bool month_file_here) {
  DataDirFacts facts;
  facts.Kalvo = GetEnvironment("KALVO");
  facts.DirWord = dir_word;
  facts.MonthFileHere = month_file_here;
  // The fall-backs only when the rule comes to them: finding the installed database takes a run
  // that names its directory more memory than all the rest of its start.
  if (!KalvoDirectory(facts.Kalvo).empty() || dir_word || month_file_here) return facts;
  facts.Fallbacks = FallbackDataDirectories();
  for (std::size_t i = 0; i < facts.Fallbacks.size(); ++i) {
    facts.CanEnter[i] = !facts.Fallbacks[i].empty() && CanEnterDirectory(facts.Fallbacks[i]);
  }
  return facts;
}

}  // namespace kalvo::system
