#include "run/options.h"

#include <array>

namespace kalvo::run {

namespace {

struct Keyword {
  std::string_view Upper, Lower;
  bool RunOptions::*Flag;  // nullptr: HELP, which has no flag
  bool Value;
};

// In the order the words are tried; only these two spellings of each match.
const std::array<Keyword, 9> kKeywords = {{
    {"WAIT", "wait", &RunOptions::Wait, true},
    {"CLEAR", "clear", &RunOptions::Clear, true},
    {"ONCE", "once", &RunOptions::Once, true},
    {"HELP", "help", nullptr, true},
    {"NOWARN", "nowarn", &RunOptions::ShowNotice, false},
    {"LINE43", "line43", &RunOptions::Line43, true},
    {"LINE50", "line50", &RunOptions::Line50, true},
    {"NOPAUSE", "nopause", &RunOptions::NoPause, true},
    {"NOCOLOR", "nocolor", &RunOptions::NoColor, true},
}};

// The usual Linux spellings, on top of the option words: none of them is a keyword's spelling,
// and without them --help, holding no "=", would be taken as the date word.
struct LinuxWord {
  std::string_view Word;
  WordEffect Effect;
};
const std::array<LinuxWord, 3> kLinuxWords = {{
    {"--help", WordEffect::Help},
    {"-h", WordEffect::Help},
    {"--version", WordEffect::Version},
}};

}  // namespace

RunOptions OptionDefaults(const std::optional<std::string>& no_color_variable,
                          const std::optional<std::string>& term_variable) {
  RunOptions options;
  options.NoColor = (no_color_variable.has_value() && !no_color_variable->empty()) || term_variable == "dumb";
  return options;
}

std::vector<std::string> SplitWords(int argc, const char* const* argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    std::string word;
    for (const char* p = argv[i]; *p != '\0'; ++p) {
      if (static_cast<unsigned char>(*p) <= 0x20) {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
      } else {
        word.push_back(*p);
      }
    }
    if (!word.empty()) words.push_back(std::move(word));
  }
  return words;
}

WordEffect ApplyOptionWord(RunOptions& options, std::string_view word, int index) {
  if (word.find('=') != std::string_view::npos) {
    // Set before the change is tried, so that every later exit returns to the start directory.
    options.DirGiven = true;
    return WordEffect::Directory;
  }
  for (const LinuxWord& linux_word : kLinuxWords) {
    if (word == linux_word.Word) return linux_word.Effect;
  }
  for (const Keyword& keyword : kKeywords) {
    if (word != keyword.Upper && word != keyword.Lower) continue;
    if (keyword.Flag == nullptr) return WordEffect::Help;
    options.*keyword.Flag = keyword.Value;
    return WordEffect::Option;
  }
  options.UseSystemDate = false;
  options.DateArgIndex = index;
  return WordEffect::DateWord;
}

std::int16_t PageLengthFor(const RunOptions& options) {
  std::int16_t length = 21;
  if (options.Line43) length = 39;
  if (options.Line50) length = 46;
  if (options.NoPause) length = 32767;
  return length;
}

std::string DirectoryOfWord(std::string_view word) {
  return word.empty() ? std::string() : std::string(word.substr(1));
}

}  // namespace kalvo::run
