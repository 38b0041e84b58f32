/*
 * Converts the lines of a split event file from an older code page to UTF-8, leaving lines without
 * high bytes as they are. A first pass over headers and events decides whether there is anything
 * to convert; then each list is rebuilt on the side, and long results are cut into several lines.
 * The new lists replace the old ones only at the very end, so a Problem leaves the headers and
 * events as they were.
 */
#include "encoding.h"

#include <cerrno>
#include <iconv.h>
#include <new>
#include <vector>

#include "events/event_format.h"

namespace kalvo::db {

namespace {

using events::kKeyWidth;

// iconv's name for each code page the tool takes.
const char* IconvName(std::string_view name) {
  if (name == "CP437") return "IBM437";
  if (name == "CP1252") return "WINDOWS-1252";
  if (name == "LATIN1") return "ISO-8859-1";
  return nullptr;
}

bool HasHighBytes(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// The bytes of text in UTF-8; false when the converter refuses a byte.
bool Convert(iconv_t converter, std::string_view text, std::string& out) {
  out.assign(text.size() * 3 + 4, '\0');  // no byte of these code pages takes more than three
  // iconv takes a non-const pointer to its input but does not write through it.
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  char* to = out.data();
  std::size_t out_left = out.size();
  ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (::iconv(converter, &in, &in_left, &to, &out_left) == static_cast<std::size_t>(-1)) return false;
  // iconv lowers out_left by what it wrote, so this trims the buffer to the converted bytes.
  out.resize(out.size() - out_left);
  return true;
}

// Closes the handle on every way out of the conversion, including the early returns for a refused
// byte.
struct Converter {
  iconv_t Handle;
  ~Converter() { ::iconv_close(Handle); }
};

}  // namespace

bool IsKnownEncoding(std::string_view name) { return IconvName(name) != nullptr; }

Conversion ConvertToUtf8(EventFileParts& parts, std::string_view encoding) {
  Conversion conversion;
  bool any_high = false, all_utf8 = true;
  for (const std::vector<std::string_view>* lines : {&parts.Headers, &parts.Events}) {
    for (std::string_view line : *lines) {
      any_high = any_high || HasHighBytes(line);
      all_utf8 = all_utf8 && IsValidUtf8(line);
    }
  }
  if (!any_high) return conversion;  // plain ASCII reads the same in every one of them
  if (all_utf8) {
    conversion.Problem = "its text is UTF-8 already; converting it again would garble every character beyond ASCII";
    return conversion;
  }
  // IconvName gives null for an unknown name, so callers must have asked IsKnownEncoding first.
  iconv_t handle = ::iconv_open("UTF-8", IconvName(encoding));
  if (handle == reinterpret_cast<iconv_t>(-1)) {
    conversion.Problem = "this system cannot convert from " + std::string(encoding);
    return conversion;
  }
  // Made only after the handle has been tested, so that a failed open is never closed.
  Converter converter{handle};
  std::string converted;
  std::vector<std::string_view> headers;
  for (std::string_view line : parts.Headers) {
    if (!HasHighBytes(line)) {
      headers.push_back(line);
      continue;
    }
    if (!Convert(converter.Handle, line, converted)) {
      conversion.Problem = "a header line holds a byte that " + std::string(encoding) + " does not have";
      return conversion;
    }
    ++conversion.Converted;
    // The '!' is taken off before cutting and put back on each piece, hence the width less one:
    // every piece is again a header line of at most kLineWidth bytes. The pieces point into
    // converted, which the next line overwrites, so each is stored with Keep.
    std::vector<std::string_view> pieces = TextPieces(std::string_view(converted).substr(1), kLineWidth - 1);
    conversion.Continued += pieces.size() > 1 ? 1 : 0;
    for (std::string_view piece : pieces) headers.push_back(Keep(parts, "!" + std::string(piece)));
  }
  std::vector<std::string_view> events;
  for (std::string_view line : parts.Events) {
    // Only the text after the key is converted; a line whose high bytes are all in the key columns
    // passes unchanged.
    if (line.size() <= kKeyWidth || !HasHighBytes(line.substr(kKeyWidth))) {
      events.push_back(line);
      continue;
    }
    if (!Convert(converter.Handle, line.substr(kKeyWidth), converted)) {
      conversion.Problem = "a line holds a byte that " + std::string(encoding) + " does not have";
      return conversion;
    }
    ++conversion.Converted;
    // Continuation lines repeat the key except for its last column, which becomes 'C'. Continues
    // looks for exactly this, so a later sort moves them along with the line they belong to.
    std::string key(line.substr(0, kKeyWidth)), continued = key.substr(0, kKeyWidth - 1) + "C";
    std::vector<std::string_view> pieces = TextPieces(converted, kLineWidth - kKeyWidth);
    conversion.Continued += pieces.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      events.push_back(Keep(parts, (i == 0 ? key : continued) + std::string(pieces[i])));
    }
  }
  parts.Headers.swap(headers);
  parts.Events.swap(events);
  return conversion;
}

}  // namespace kalvo::db
