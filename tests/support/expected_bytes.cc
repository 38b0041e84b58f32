/*
 * Turns readable golden text into the exact bytes a run should write, and turns bytes back into
 * visible text for failure messages. DecodeExpected makes one pass over the notation and throws on
 * a malformed escape; DescribeMismatch finds the first difference and shows both sides around it
 * through Spell.
 */
#include "support/expected_bytes.h"

#include <cstdio>
#include <stdexcept>

namespace kalvo::testing {

std::string DecodeExpected(const std::string& notation) {
  std::string bytes;
  std::size_t i = 0;
  while (i < notation.size()) {
    char c = notation[i++];
    if (c == '\n') {
      bytes += "\r\n";
      continue;
    }
    if (c != '\\') {
      bytes += c;
      continue;
    }
    if (i >= notation.size()) throw std::runtime_error("a lone backslash ends the expected text");
    char e = notation[i++];
    switch (e) {
      case 'e': bytes += '\x1b'; break;
      case 'a': bytes += '\a'; break;
      case 'f': bytes += '\f'; break;
      case 't': bytes += '\t'; break;
      case '\\': bytes += '\\'; break;
      case 'x':
        // \x41 adds the byte 0x41 and moves i past both digits; stoi throws when no hex digit
        // follows.
        bytes += static_cast<char>(std::stoi(notation.substr(i, 2), nullptr, 16));
        i += 2;
        break;
      case 'c':
        if (i < notation.size() && notation[i] == '\n') ++i;  // no line end here
        break;
      default: throw std::runtime_error(std::string("unknown escape \\") + e);
    }
  }
  return bytes;
}

std::string Spell(const std::string& bytes) {
  std::string text;
  // Unsigned, so that a byte such as 0xE9 passes the 0x7f test and prints as <E9>.
  for (unsigned char c : bytes) {
    if (c == '\r') text += "<CR>";
    else if (c == '\n') text += "<LF>";
    else if (c == 0x1b) text += "<ESC>";
    else if (c < 0x20 || c >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      text += hex;
    } else {
      text += static_cast<char>(c);
    }
  }
  return text;
}

std::string DescribeMismatch(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // When one output is a prefix of the other, the scan stops at the shorter length: abc against
  // abcd differs at offset 3.
  if (at == expected.size() && at == actual.size()) return "";
  // A difference at 100 shows both sides from 60 on; from never exceeds either size, so substr
  // cannot throw.
  std::size_t from = at > 40 ? at - 40 : 0;
  return "first difference at offset " + std::to_string(at) + " (expected " + std::to_string(expected.size()) +
         " bytes, got " + std::to_string(actual.size()) + ")\n  expected: ..." + Spell(expected.substr(from, 120)) +
         "\n  actual:   ..." + Spell(actual.substr(from, 120));
}

}  // namespace kalvo::testing
