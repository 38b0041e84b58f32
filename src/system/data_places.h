#pragma once
// Where the event files are when nobody says: the user's own data directory and the installed
// database. The program falls back on them, and kalvo-db sets them up and guards them.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kalvo::system {

// The user's own data directory: $XDG_DATA_HOME/kalvo, or $HOME/.local/share/kalvo when that is
// unset, empty or relative (the XDG rule); empty when neither is known.
std::string PersonalDataDirectory(const std::optional<std::string>& xdg_data_home,
                                  const std::optional<std::string>& home);
// The installed database for a program in program_dir: the setting itself when absolute, else
// the setting taken from program_dir and made plain ("/p/bin" and "../share/kalvo" give
// "/p/share/kalvo"). Empty when program_dir is.
std::string InstalledDatabaseFrom(std::string_view program_dir, std::string_view setting);
// Where the event files are looked for, in this order, when no directory is named and the current
// one holds no month file: the user's own data directory (by XDG_DATA_HOME and HOME), then the
// installed database. An empty one is not known.
std::array<std::string, 2> FallbackDataDirectories();
// The installed database of the running program, by the build's setting (from its bin/
// directory, ../share/kalvo unless the build says otherwise).
std::string InstalledDatabaseDirectory();

// The longest KALVO value used: the rest of a longer one is ignored.
inline constexpr std::size_t kDataDirLimit = 64;
// The directory KALVO names: its value cut to kDataDirLimit; empty when it is unset or empty.
std::string KalvoDirectory(const std::optional<std::string>& kalvo);

// What the data directory is decided from.
struct DataDirFacts {
  std::optional<std::string> Kalvo;      // the KALVO variable
  bool DirWord = false;                  // an "=dir" word has named the directory, and it was entered
  bool MonthFileHere = false;            // the current directory holds a month file
  std::array<std::string, 2> Fallbacks;  // FallbackDataDirectories(), in their order
  std::array<bool, 2> CanEnter{};        // whether each of them is a directory that can be entered
};
// What decided the data directory.
enum class DataDirSource { Kalvo, DirWord, Current, Fallback };
// The data directory the event files are read from, and what decided it.
struct DataDirChoice {
  DataDirSource Source = DataDirSource::Current;
  std::string Dir;  // KALVO's directory; "." for the current one (where "=dir" words lead); or the fall-back
};
// The one rule for the data directory, the program's and kalvo-db's: KALVO's directory when it
// names one; else the one "=dir" words led to; else the current directory when it holds a month
// file; else the first fall-back that can be entered; else the current directory, where the month
// file is then missing.
DataDirChoice ChooseDataDirectory(const DataDirFacts& facts);
// The facts as they stand: the environment, and the fall-backs and whether each can be entered
// (looked for only when nothing before them decides), with what only the caller knows: whether
// "=dir" words were entered, whether the current directory holds a month file (the event-file
// rules tell).
DataDirFacts DataDirFactsNow(bool dir_word, bool month_file_here);

}  // namespace kalvo::system
