#pragma once
// Texts between the event files, whose bytes may be UTF-8 or the old code page 437, and the
// address-book and calendar formats, which are UTF-8 or name their character set.
#include <cstddef>
#include <string>
#include <string_view>

#include "event_lines.h"  // IsValidUtf8, CharacterBoundary

namespace kalvo::db {

// The offset of the first byte that is not part of well-formed UTF-8, or npos.
std::size_t FirstInvalidUtf8(std::string_view text);
// The bytes of code page 437 as UTF-8; ASCII stays as it is.
std::string Cp437ToUtf8(std::string_view text);
// Text in a named character set (CHARSET=ISO-8859-1, WINDOWS-1252, UTF-8, ...) as UTF-8; false
// when the set is unknown or the text is not in it.
bool ToUtf8(std::string_view text, const std::string& charset, std::string& utf8);

}  // namespace kalvo::db
