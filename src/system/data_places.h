#pragma once
// Where the event files are when nobody says: the user's own data directory and the installed
// database. The program falls back on them, and kalvo-db sets them up and guards them.
#include <array>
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

}  // namespace kalvo::system
