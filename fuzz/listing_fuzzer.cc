// Fuzz target: the whole listing of one run, in-process, from the banner to the closed event
// files, over a month file and a personal file from the input, with options, a clock, a date word
// and the answers at the pauses from it too. Each input runs twice, in colour through one driver
// and with NOCOLOR through the other: the outputs must differ only by their colours. Afterwards
// both event files must hold exactly the bytes they were given.
//
// Input: a 12-byte control block, then the date word (length from byte 10), the standard input
// (length from byte 11), then the month file; a line "@@KALVO.OWN@@" (LF-ended on both sides) ends
// it and the personal file follows, which is absent without that line.
//   byte 0: (unused), NOWARN, LINE43, LINE50, NOPAUSE, CLEAR, shared-read open for the run in colour,
//           date word (bits 0-7)
//   byte 1-2: year; 3 month; 4 day; 5 weekday; 6 hour; 7 minute; 8 second (each taken into range)
//   byte 9: bit 0 no month file at all
#include <algorithm>
#include <cctype>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/date_argument.h"
#include "calendar/run_date.h"
#include "events/event_files.h"
#include "listing/paging.h"
#include "listing/record_match.h"
#include "run/options.h"
#include "run/run_sequence.h"
#include "system/files.h"

namespace {

namespace fs = std::filesystem;
using namespace kalvo;

constexpr std::string_view kOwnMark = "\n@@KALVO.OWN@@\n";

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "listing: %s\n", what);
  std::abort();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write a scratch file");
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes up to n bytes from the front of the input.
std::string_view Take(std::string_view& rest, std::size_t n) {
  std::string_view piece = rest.substr(0, std::min(n, rest.size()));
  rest.remove_prefix(piece.size());
  return piece;
}

// The data directory of this process, made current once: the event files are opened by name. One
// per process, so that the workers of a -fork run never share a file.
void EnterScratchDirectory() {
  static const fs::path dir = fs::temp_directory_path() / ("kalvo-fuzz-listing-" + std::to_string(std::random_device()()));
  static bool entered = false;
  if (entered) return;
  fs::create_directories(dir);
  fs::current_path(dir);
  std::atexit([] { fs::remove_all(dir); });
  entered = true;
}

bool Holds(std::string_view bytes, char c) { return bytes.find(c) != std::string_view::npos; }

// The output with every escape sequence (ESC, '[', parameters, a final letter) taken out.
std::string WithoutEscapes(const std::string& output) {
  std::string text;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (output[i] != '\x1b') {
      text += output[i];
      continue;
    }
    while (i < output.size() && !std::isalpha(static_cast<unsigned char>(output[i]))) ++i;
  }
  return text;
}

// One run from the banner to the closed event files, as the run sequence makes it; its output.
std::string Listing(const RunOptions& options, const calendar::RunClock& clock,
                    const std::vector<std::string>& words, bool sharing, bool month_present) {
  system::ConsoleOut out;
  if (system::CreateFile("out", system::kModeReadWrite, out.Fd) != 0) Fail("cannot create the output file");
  calendar::CalendarState calendar;
  calendar.Clock = clock;
  listing::ListingState listing;
  listing.Page.PageLength = run::PageLengthFor(options);
  run::ShowBanner(options, out);
  // A bad date word ends the run on the help screen there, and a missing month file at the open.
  if (!calendar::ShowRunDate(calendar, options, words, out)) {
    auto events = std::make_unique<events::EventsState>();
    bool opened = !events::OpenEventFiles(*events, calendar.Selected, sharing);
    if (opened != month_present) Fail(opened ? "a month file that is not there opened" : "a month file did not open");
    if (opened) {
      listing::CountOpeningLines(listing.Page, events::ShowFileHeaders(*events, calendar.Selected, out));
      listing::PrintKeyNotice(options, listing.Page, out);
      system::ConsoleIn in;
      if (system::OpenFile("stdin", system::kModeRead, in.Fd) != 0) Fail("cannot open the answers");
      listing::ListingContext context{calendar, options, listing, out, in};
      listing::ListDay(context, *events);
      events::CloseEventFiles(*events);
      system::CloseFile(in.Fd);
    }
  }
  system::Flush(out);
  system::CloseFile(out.Fd);
  return ReadBytes("out");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::array<std::uint8_t, 12> control{};
  std::string_view head = Take(rest, control.size());
  std::memcpy(control.data(), head.data(), head.size());
  std::string_view word = Take(rest, control[10] % 17);
  std::string_view input = Take(rest, control[11]);
  std::size_t mark = rest.find(kOwnMark);
  std::string_view month_bytes = rest.substr(0, mark);
  bool own_present = mark != std::string_view::npos;
  std::string_view own_bytes = own_present ? rest.substr(mark + kOwnMark.size()) : std::string_view();

  RunOptions options;
  options.NoColor = control[0] & 0x01;
  options.ShowNotice = !(control[0] & 0x02);
  options.Line43 = control[0] & 0x04;
  options.Line50 = control[0] & 0x08;
  options.NoPause = control[0] & 0x10;
  options.Clear = control[0] & 0x20;
  bool sharing = control[0] & 0x40;
  std::vector<std::string> words;
  if (control[0] & 0x80) {
    words.emplace_back(word);
    options.UseSystemDate = false;
    options.DateArgIndex = 1;
  }

  calendar::RunClock clock;
  clock.Year = static_cast<std::uint16_t>(control[1] | control[2] << 8);
  clock.Month = static_cast<std::uint16_t>(1 + control[3] % 12);
  clock.Day = static_cast<std::uint16_t>(1 + control[4] % 31);
  clock.DayOfWeek = static_cast<std::uint16_t>(control[5] % 7);
  clock.Hour = static_cast<std::uint16_t>(control[6] % 24);
  clock.Minute = static_cast<std::uint16_t>(control[7] % 60);
  clock.Second = static_cast<std::uint16_t>(control[8] % 60);

  // The month file goes under the name of the month that will be selected.
  int month = clock.Month;
  if (!options.UseSystemDate) {
    calendar::DateWordCheck check = calendar::CheckDateWord(word);
    if (check.Code == ExitCode::Ok) month = check.Month;
  }
  std::array<char, 9> name = events::MonthFileNameFor(month);
  fs::path month_path(std::string(name.data(), name.size()));
  for (const auto& entry : fs::directory_iterator(fs::current_path())) fs::remove_all(entry.path());
  bool month_present = !(control[9] & 0x01);
  if (month_present) WriteBytes(month_path, month_bytes);
  if (own_present) WriteBytes("KALVO.OWN", own_bytes);
  WriteBytes("stdin", input);

  // The same run twice: in colour through one driver, with NOCOLOR through the other. Without the
  // escape sequences, and the form feed that stands for the screen clear, the two are the same bytes.
  RunOptions colour = options;
  colour.NoColor = false;
  std::string coloured = Listing(colour, clock, words, sharing, month_present);
  RunOptions plain = options;
  plain.NoColor = true;
  std::string uncoloured = Listing(plain, clock, words, !sharing, month_present);
  if (coloured.find('\x1b') == std::string::npos) Fail("a run in colour wrote no escape sequence");
  // Escapes in the data reach the output as they are; only runs without any are compared.
  bool data_escapes = Holds(month_bytes, '\x1b') || Holds(own_bytes, '\x1b') || Holds(word, '\x1b');
  if (!data_escapes) {
    if (uncoloured.find('\x1b') != std::string::npos) Fail("NOCOLOR wrote an escape sequence");
    if (options.Clear && !uncoloured.empty() && uncoloured[0] == '\f') uncoloured.erase(0, 1);
    if (WithoutEscapes(coloured) != uncoloured) Fail("the NOCOLOR run differs in more than its colours");
  }

  if (month_present && ReadBytes(month_path) != month_bytes) Fail("the month file changed");
  if (own_present && ReadBytes("KALVO.OWN") != own_bytes) Fail("the personal file changed");
  return 0;
}
