#pragma once
// Golden outputs written as readable text: one output line per text line, CR LF added.
#include <string>

namespace kalvo::testing {

// Decodes the notation: \e ESC, \a BEL, \f FF, \t TAB, \xHH any byte, \\ a backslash; every line
// ends in CR LF except one ending in \c.
std::string DecodeExpected(const std::string& notation);
// Where two outputs first differ, with CR, LF, ESC and other control bytes spelled out.
std::string DescribeMismatch(const std::string& expected, const std::string& actual);
// Bytes with control characters spelled out, for messages.
std::string Spell(const std::string& bytes);

}  // namespace kalvo::testing
