#include "system/data_places.h"

#include <algorithm>
#include <vector>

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

namespace {

// The path made plain on its text alone, as std::filesystem's lexically_normal makes it, less a
// slash at the end: a run of slashes as one, no "." step, no name with a ".." after it, no ".."
// right under the root. Kept apart from <filesystem>, whose path brings the C++ locales into the
// program, and with them a start-up cost that every run pays.
std::string PlainPath(std::string_view path) {
  if (path.empty()) return {};
  bool rooted = path.front() == '/';
  std::vector<std::string_view> names;
  for (std::size_t at = path.find_first_not_of('/'); at < path.size();) {
    std::size_t end = std::min(path.find('/', at), path.size());
    std::string_view step = path.substr(at, end - at);
    at = std::min(path.find_first_not_of('/', end), path.size());
    if (step == ".") continue;
    if (step != "..") {
      names.push_back(step);
    } else if (names.empty() ? !rooted : names.back() == "..") {
      names.push_back(step);  // nothing left to go up from but more ".."
    } else if (!names.empty()) {
      names.pop_back();  // the name and the ".." after it
    }
  }
  if (!rooted && names.empty()) return ".";
  std::string plain = rooted && names.empty() ? "/" : "";
  for (std::size_t i = 0; i < names.size(); ++i) plain.append(rooted || i > 0 ? "/" : "").append(names[i]);
  return plain;
}

}  // namespace

std::string InstalledDatabaseFrom(std::string_view program_dir, std::string_view setting) {
  if (!setting.empty() && setting.front() == '/') return PlainPath(setting);
  if (program_dir.empty()) return {};
  return PlainPath(std::string(program_dir).append("/").append(setting));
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
