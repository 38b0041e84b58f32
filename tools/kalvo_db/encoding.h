#pragma once
// Texts of an event file written in an older code page, converted to UTF-8.
#include <string>
#include <string_view>

#include "event_lines.h"

namespace kalvo::db {

// What a conversion did, or why it did nothing.
struct Conversion {
  std::string Problem;  // empty when it went through
  int Converted = 0;    // lines whose bytes changed
  int Continued = 0;    // lines that grew past 255 bytes and go on in continuation lines
};

// Whether kalvo-db knows the name of this code page: CP437, CP1252 or LATIN1.
bool IsKnownEncoding(std::string_view name);
// Converts the header lines and the texts (columns 11 on) of the event lines from the code page to
// UTF-8; a line that grows past 255 bytes goes on in lines of its own (header lines as header
// lines, event lines as continuation lines), split only between characters, at a blank where there
// is one. A file that is UTF-8 already is left alone with a Problem.
Conversion ConvertToUtf8(EventFileParts& parts, std::string_view encoding);

}  // namespace kalvo::db
