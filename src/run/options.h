#pragma once
// The command-line words, the option flags they set, and the exit statuses of the run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::run {

// The process exit statuses that the program sets itself.
enum class ExitCode : int {
  Ok = 0,
  BadDateFormat = 1,
  DateNotNumeric = 2,
  InvalidDate = 3,
  MissingMonthFile = 4,
  LockTestOpenFailed = 66,
  DirOptionFailed = 77,
  DataDirFailed = 88,
};

// The option flags and the position of the date word.
struct RunOptions {
  bool Wait = false;
  bool Clear = false;
  bool Once = false;
  bool ShowNotice = true;
  bool Line43 = false;
  bool Line50 = false;
  bool NoPause = false;
  bool NoColor = false;
  bool DirGiven = false;
  bool UseSystemDate = true;
  int DateArgIndex = 0;  // word number, from 1; read only when UseSystemDate is false (wider than
                         // 16 bits, so that a command line of more words cannot wrap it)
};

// What one word asks of the option loop.
enum class WordEffect { Option, Help, Version, Directory, DateWord };

// The one line that --version prints.
inline constexpr std::string_view kVersionLine = "KALVO/PC II 1.0";

// The option defaults; a non-empty NO_COLOR variable (no-color.org) sets NoColor as NOCOLOR does.
RunOptions OptionDefaults(const std::optional<std::string>& no_color_variable);
// The command-line words: every argument split at each character of code 20h or below.
std::vector<std::string> SplitWords(int argc, const char* const* argv);
// Applies one word (number index, from 1) to the options and says what else it asks for.
WordEffect ApplyOptionWord(RunOptions& options, std::string_view word, int index);
// The page length the options give: 21, 39 (LINE43), 46 (LINE50) or 32767 (NOPAUSE).
std::int16_t PageLengthFor(const RunOptions& options);
// The directory of an "=dir" word: the word less its first character.
std::string DirectoryOfWord(std::string_view word);

}  // namespace kalvo::run
