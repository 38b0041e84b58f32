// Fuzz target: the readers of address books and calendar apps' files that import takes in from
// anyone: any bytes give entries or a refusal, never a crash or a hang, and every entry they give
// becomes event-file lines that the program reads whole: at most 255 bytes, valid UTF-8, no
// control character (C0, DEL, C1 or a direction mark: none reaches the listing), and only a first
// line with a weekday; date columns that match a day. What it says of the file is UTF-8 and
// quotes such a character, never holds it.
//
// Input: the bytes of one file, read both as a vCard and as an iCalendar file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "entries/entry.h"
#include "entries/event_lines.h"
#include "formats/ical_import.h"
#include "text/utf8.h"
#include "formats/vcard_import.h"

namespace {

using namespace kalvo::db;

[[noreturn]] void Fail(const char* what, const std::string& line) {
  std::fprintf(stderr, "address_book: %s: \"%s\"\n", what, line.c_str());
  std::abort();
}

// What a message says goes to a terminal: UTF-8, and no control character in it.
void CheckMessage(const std::string& text) {
  if (!IsValidUtf8(text)) Fail("a message that is not UTF-8", text);
  if (FirstControl(text) != std::string::npos) Fail("a control character in a message", text);
}

void CheckRead(const ForeignRead& read) {
  if (read.RefusedLine != 0 && !read.Entries.empty()) Fail("a refused file gave entries", read.Refused);
  CheckMessage(read.Refused);
  for (const LeftOut& left : read.Left) CheckMessage(left.Why);
  for (const std::vector<Remark>* remarks : {&read.Warnings, &read.Notes}) {
    for (const Remark& remark : *remarks) CheckMessage(remark.Text);
  }
  for (const ImportedEntry& entry : read.Entries) {
    // Every date from outside is checked before it becomes date columns: none is month 13 or 00.
    if (!ReadDateColumns(entry.Entry.Date).MatchesADay()) Fail("an entry whose date columns match no day", entry.Entry.Date);
    std::vector<std::string> lines = FormatEntry(entry.Entry);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (line.size() > kLineWidth || line.size() < 10) Fail("a line of a width the program cannot read", line);
      if (!IsValidUtf8(line)) Fail("a line that is not UTF-8", line);
      if (FirstControl(line) != std::string::npos) Fail("a control character (C0, C1 or a direction mark) in a line", line);
      if (i > 0 && line[9] != 'C') Fail("a continuation line without its C", line);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckRead(ReadVCards(bytes));
  CheckRead(ReadICalendar(bytes, {2025, 6, 16}));
  return 0;
}
