/*
 * Turns text in older character sets into UTF-8 by two routes: code page 437 through a table held
 * here, other sets through iconv. A Utf8Converter picks its route when it is built, and either its
 * CP437 flag or its iconv handle marks it as open. Convert can then be called for one text after
 * another on the same object. ToUtf8 builds a converter for a single text and also checks that the
 * result is UTF-8.
 */
#include "text/code_page.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <type_traits>

#include "text/utf8.h"

namespace kalvo::db {

namespace {

static_assert(std::is_same_v<iconv_t, void*>, "the header keeps iconv's handle as a void*");
// iconv_open reports failure with this value, not with null; the class itself uses a null Handle
// for "not open".
const iconv_t kNotOpen = reinterpret_cast<iconv_t>(-1);

// The code points of the bytes 80h..FFh of code page 437.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// Writes at most three bytes, enough for the 16-bit values of the table: byte 9Eh is U+20A7 and
// becomes E2 82 A7.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// iconv's name for each code page of the event files that it converts; CP437 has a table here.
const char* IconvName(std::string_view name) {
  if (name == "CP1252") return "WINDOWS-1252";
  if (name == "LATIN1") return "ISO-8859-1";
  return nullptr;
}

}  // namespace

bool IsKnownCodePage(std::string_view name) { return name == "CP437" || IconvName(name) != nullptr; }

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    // Where char is signed, bytes from 80h up are negative, and the table index would fall outside
    // the table without this cast.
    unsigned char byte = static_cast<unsigned char>(c);
    AppendUtf8(out, byte < 0x80 ? char32_t(byte) : char32_t(kCp437High[byte - 0x80]));
  }
  return out;
}

Utf8Converter::Utf8Converter(std::string_view from) : Cp437(from == "CP437") {
  if (Cp437) return;
  const char* known = IconvName(from);
  // A string_view need not end in a null byte, which iconv_open requires; the temporary string
  // lives until the call is over.
  iconv_t handle = ::iconv_open("UTF-8", known != nullptr ? known : std::string(from).c_str());
  if (handle != kNotOpen) Handle = handle;
}

Utf8Converter::~Utf8Converter() {
  // Handle is null for code page 437 and after a failed open, so there is nothing to close then.
  if (Handle != nullptr) ::iconv_close(static_cast<iconv_t>(Handle));
}

bool Utf8Converter::IsOpen() const { return Cp437 || Handle != nullptr; }

// The text must not be a view into utf8, which is cleared before the text is read. After a false
// from iconv, utf8 holds what was converted up to the bad place.
bool Utf8Converter::Convert(std::string_view text, std::string& utf8) {
  utf8.clear();
  if (Cp437) {
    utf8 = Cp437ToUtf8(text);
    return true;
  }
  if (Handle == nullptr) return false;
  iconv_t handle = static_cast<iconv_t>(Handle);
  ::iconv(handle, nullptr, nullptr, nullptr, nullptr);  // each text starts in the initial state
  // iconv takes a pointer to non-const input, so it works on a copy.
  std::string input(text);
  char* in = input.data();
  std::size_t in_left = input.size();
  char buffer[4096];
  // A full buffer ends a round with E2BIG; iconv has moved in and in_left past what it used, so
  // the next round goes on from there.
  while (in_left > 0) {
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    std::size_t done = ::iconv(handle, &in, &in_left, &out, &out_left);
    utf8.append(buffer, static_cast<std::size_t>(out - buffer));
    // A byte that the set does not have, or a character cut off at the end.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
  }
  return true;
}

// When the set cannot be opened, utf8 is left as it was.
bool ToUtf8(std::string_view text, std::string_view charset, std::string& utf8) {
  Utf8Converter converter(charset);
  return converter.IsOpen() && converter.Convert(text, utf8) && IsValidUtf8(utf8);
}

}  // namespace kalvo::db
