// Fuzz target: kalvo-db's check, fix and import over arbitrary bytes, as event file and as calendar
// file. Nothing may crash or hang, every report is valid UTF-8, fix keeps every line (the same
// header lines, the same multiset of event lines) and a second fix changes nothing, and importing
// the same file twice adds nothing the second time and brings no control character (C0, C1, a
// direction mark) into an event file.
//
// Input: byte 0 picks the event file's name (bit 0: KALVO.DEC, else KALVO.OWN); the rest is the file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "entries/event_lines.h"
#include "tool.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;
using kalvo::db::ToolOutput;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "kalvo-db: %s\n%s\n", what, detail.c_str());
  std::abort();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ToolOutput Run(const std::vector<std::string>& args, int& status) {
  ToolOutput output;
  status = static_cast<int>(kalvo::db::RunKalvoDb(args, output));
  // Printable leaves valid UTF-8 without control characters as it is; a report's lines end in LF.
  for (const std::string* text : {&output.Out, &output.Err}) {
    std::string stripped = *text;
    stripped.erase(std::remove(stripped.begin(), stripped.end(), '\n'), stripped.end());
    if (kalvo::db::Printable(stripped) != stripped) Fail("a report that is no valid UTF-8 text", *text);
  }
  return output;
}

// The header lines and the sorted event lines of an event file, its byte order mark dropped.
std::vector<std::string> LinesOf(std::string_view bytes, std::vector<std::string>& headers) {
  bytes = kalvo::db::WithoutByteOrderMark(bytes);
  kalvo::db::EventFileParts parts = kalvo::db::PartsOf(kalvo::db::SplitRawLines(bytes));
  headers.assign(parts.Headers.begin(), parts.Headers.end());
  std::vector<std::string> events(parts.Events.begin(), parts.Events.end());
  std::sort(events.begin(), events.end());
  return events;
}

struct ScratchRoot {
  ScratchRoot() {
    std::string pattern = (fs::temp_directory_path() / "kalvo-db-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    Path = pattern;
  }
  ~ScratchRoot() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
  fs::path Path;
};

void FuzzEventFile(const fs::path& dir, const std::string& name, std::string_view bytes) {
  fs::path path = dir / name;
  WriteBytes(path, bytes);
  int status = 0;
  Run({"check", path.string()}, status);
  if (status != 0 && status != 1) Fail("check ended with status 2 on a readable file", std::string(bytes));

  ToolOutput fixed = Run({"fix", path.string()}, status);
  std::string once = ReadBytes(path);
  if (status == 1) {
    if (once != bytes) Fail("a file that fix left alone has changed", fixed.Out + fixed.Err);
    return;
  }
  if (status != 0) Fail("fix failed", fixed.Out + fixed.Err);
  std::vector<std::string> headers_before, headers_after;
  if (LinesOf(bytes, headers_before) != LinesOf(once, headers_after) || headers_before != headers_after) {
    Fail("fix lost or changed a line, or made an event line a header line", fixed.Out);
  }
  ToolOutput again = Run({"fix", path.string()}, status);
  if (status != 0 || ReadBytes(path) != once) Fail("a second fix changed the file", again.Out + again.Err);
  Run({"check", path.string()}, status);
  if (status != 0 && status != 1) Fail("check of a fixed file ended with status 2", once);
}

void FuzzCalendarFile(const fs::path& dir, std::string_view bytes) {
  fs::path source = dir / "calendar.fuzz", into = dir / "db";
  fs::create_directory(into);
  WriteBytes(source, bytes);
  int status = 0;
  ToolOutput first = Run({"import", source.string(), "--into", into.string()}, status);
  if (status == 2 && first.Err.find("nothing of this file is imported") != std::string::npos) {
    // An address book or a calendar refused whole: nothing of it comes in.
    if (!fs::is_empty(into)) Fail("a refused file changed the directory", first.Err);
    return;
  }
  if (status != 0 && status != 1) Fail("import failed", first.Out + first.Err);
  std::vector<std::pair<std::string, std::string>> after_first;
  for (const fs::directory_entry& entry : fs::directory_iterator(into)) {
    if (entry.path().extension() == ".bak") continue;
    after_first.emplace_back(entry.path().filename().string(), ReadBytes(entry.path()));
  }
  ToolOutput second = Run({"import", source.string(), "--into", into.string()}, status);
  if (status != 0 && status != 1) Fail("a second import failed", second.Out + second.Err);
  for (const auto& [name, bytes_then] : after_first) {
    if (ReadBytes(into / name) != bytes_then) Fail("a second import changed a month file", second.Out);
    for (std::string_view line : kalvo::db::PartsOf(kalvo::db::SplitRawLines(bytes_then)).Events) {
      if (kalvo::db::FirstControl(line) != std::string::npos) {
        Fail("import brought a control character into an event file", std::string(line));
      }
    }
    ToolOutput fix = Run({"fix", (into / name).string()}, status);
    if (status != 0 || fix.Out.find("already canonical") == std::string::npos) {
      Fail("import left a month file that is not canonical", fix.Out + fix.Err);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  ScratchRoot root;
  FuzzEventFile(root.Path, (data[0] & 1) != 0 ? "KALVO.DEC" : "KALVO.OWN", bytes);
  FuzzCalendarFile(root.Path, bytes);
  return 0;
}
