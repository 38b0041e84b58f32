// Fuzz target: the command-line words, from the raw arguments to the option flags, the date word's
// tests, the greeting line and the help screen with its parameter echo.
//
// Input: the arguments, separated by NUL bytes (no argument can hold one); argv[0] is the program.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date_argument.h"
#include "calendar/run_date.h"
#include "run/help_screen.h"
#include "run/options.h"
#include "run/run_sequence.h"
#include "support/null_device.h"

namespace {

using namespace kalvo;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "words: %s\n", what);
  std::abort();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// What the tests must make of a word, from their statement: Ok only for four digits that name a
// month 1..12 and a day that month can have (February 29 always).
bool ModelAccepts(std::string_view word) {
  if (word.size() != 4) return false;
  for (char c : word) {
    if (!IsDigit(c)) return false;
  }
  int month = (word[0] - '0') * 10 + (word[1] - '0');
  int day = (word[2] - '0') * 10 + (word[3] - '0');
  constexpr int kLongest[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month >= 1 && month <= 12 && day >= 1 && day <= kLongest[month];
}

void CheckWords(const std::vector<std::string>& args, const std::vector<std::string>& words) {
  std::string kept;
  for (const std::string& arg : args) {
    for (char c : arg) {
      if (static_cast<unsigned char>(c) > 0x20) kept += c;
    }
  }
  std::string joined;
  for (const std::string& word : words) {
    if (word.empty()) Fail("an empty word");
    for (char c : word) {
      if (static_cast<unsigned char>(c) <= 0x20) Fail("a word holds a separator");
    }
    joined += word;
  }
  if (joined != kept) Fail("the words lost or gained characters");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args = {"VUDORER2.EXE"};
  while (!rest.empty()) {
    std::size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
  }
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  std::vector<std::string> words = run::SplitWords(static_cast<int>(args.size()), argv.data());
  CheckWords(std::vector<std::string>(args.begin() + 1, args.end()), words);

  RunOptions options;
  bool help = false;
  for (std::size_t i = 0; i < words.size() && !help; ++i) {
    int index = static_cast<int>(i + 1);
    switch (run::ApplyOptionWord(options, words[i], index)) {
      case run::WordEffect::Help: help = true; break;
      case run::WordEffect::Directory:
        if (run::DirectoryOfWord(words[i]) != words[i].substr(1)) Fail("the directory of an =dir word");
        break;
      case run::WordEffect::Option: break;
      case run::WordEffect::DateWord:
        if (options.DateArgIndex != index || options.UseSystemDate) Fail("a date word was not recorded");
        break;
    }
  }
  std::int16_t page_length = run::PageLengthFor(options);
  if (page_length != 21 && page_length != 39 && page_length != 46 && page_length != 32767) Fail("page length");

  system::ConsoleOut out;
  out.Fd = testing::NullDevice();
  if (!help) {
    run::ShowBanner(options, out);
    calendar::CalendarState calendar;
    calendar.Clock = {1991, 12, 16, 1, 10, 0, 0};
    MaybeUserError error = calendar::ShowRunDate(calendar, options, words, out);
    ExitCode code = error ? error->Code : ExitCode::Ok;
    if (!options.UseSystemDate) {
      const std::string& word = words[static_cast<std::size_t>(options.DateArgIndex - 1)];
      if ((code == ExitCode::Ok) != ModelAccepts(word)) Fail("the date word's verdict");
      const calendar::SelectedDate& selected = calendar.Selected;
      if (code == ExitCode::Ok && std::string_view(selected.Key.data(), 4) != word) Fail("the key");
      calendar::DateWordCheck check = calendar::CheckDateWord(word);
      if (code != ExitCode::Ok && check.Message.compare(0, word.size() + 2, "\"" + word + "\"") != 0) {
        Fail("the message does not quote the word");
      }
    }
  }
  system::Flush(out);

  // The help screen's echo, checked where it is still pending (long echoes are flushed on the way).
  for (ExitCode code : {ExitCode::Ok, ExitCode::BadDateFormat, ExitCode::DataDirFailed}) {
    run::WriteHelpScreen(out, words, code, options.NoColor);
    std::string echo;
    if (code != ExitCode::Ok && !words.empty()) {
      echo = "\r\nParameters from Command Line = \"";
      for (const std::string& word : words) echo += (words.size() >= 2 ? " " : "") + word;
      echo += "\"\r\n";
    }
    if (echo.size() < 60000 && out.Pending.compare(0, echo.size(), echo) != 0) Fail("the echo");
    system::Flush(out);
  }
  return 0;
}
