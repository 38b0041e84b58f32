#pragma once
// The content lines shared by vCard and iCalendar: "NAME;PARAM=VALUE:value", folded by a line
// end followed by a blank or TAB, with the checks that a refused file is told by.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// The longest content line read, unfolded; a longer one refuses the file (a photograph fits).
inline constexpr std::size_t kMaxContentLine = 1 << 20;

// One content line, unfolded, and the line of the file it starts on (from 1).
struct ContentLine {
  int Line = 0;
  std::string Text;
};

// The content lines of a file, or why the file is refused and where.
struct ContentLines {
  std::vector<ContentLine> Lines;
  int ErrorLine = 0;  // 0: read
  std::string Error;
};

// Unfolds a file's bytes into content lines (a leading byte order mark is skipped); with
// soft_breaks, a quoted-printable value that ends in '=' goes on in the next line, as vCard 2.1
// writes it. A line over kMaxContentLine or with a control character refuses the file.
ContentLines UnfoldContentLines(std::string_view bytes, bool soft_breaks);

// A content line taken apart: the group (vCard's "item1."), the name and its parameters in upper
// case, and the value as it stands.
struct Property {
  std::string Group;
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Params;  // a bare vCard 2.1 parameter: ("", "CELL")
  std::string Value;
};
// Takes a content line apart; false when it has no ':' after its name.
bool ParseProperty(std::string_view line, Property& property);
// The value of a parameter (upper-cased name), or "" when it is not there.
std::string ParamOf(const Property& property, std::string_view name);
// Whether a bare parameter (vCard 2.1 "QUOTED-PRINTABLE") or a parameter value is there.
bool HasBareParam(const Property& property, std::string_view value);
// ASCII upper case.
std::string Upper(std::string_view text);
// ASCII lower case.
std::string Lower(std::string_view text);

}  // namespace kalvo::db
