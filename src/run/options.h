#pragma once
// The command-line words and the option flags they set.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/exit_code.h"
#include "shared/run_options.h"

namespace kalvo::run {

// What one word asks of the option loop.
enum class WordEffect { Option, Help, Version, Directory, DateWord };

// The one line that --version prints.
inline constexpr std::string_view kVersionLine = "KALVO/PC II 1.0";

// The option defaults; a non-empty NO_COLOR variable (no-color.org), or TERM=dumb, sets NoColor as
// NOCOLOR does.
RunOptions OptionDefaults(const std::optional<std::string>& no_color_variable,
                          const std::optional<std::string>& term_variable = std::nullopt);
// The command-line words: every argument split at each character of code 20h or below.
std::vector<std::string> SplitWords(int argc, const char* const* argv);
// Applies one word (number index, from 1) to the options and says what else it asks for.
WordEffect ApplyOptionWord(RunOptions& options, std::string_view word, int index);
// The page length the options give: 21, 39 (LINE43), 46 (LINE50) or 32767 (NOPAUSE).
std::int16_t PageLengthFor(const RunOptions& options);
// The directory of an "=dir" word: the word less its first character.
std::string DirectoryOfWord(std::string_view word);

}  // namespace kalvo::run
