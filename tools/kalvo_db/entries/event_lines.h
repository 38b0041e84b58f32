#pragma once
// Event files as lines of bytes: a file taken apart into its lines and its parts, its entries
// sorted, and its canonical form.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "events/event_format.h"

namespace kalvo::db {

// The rules the program reads the files by: the widest line it keeps, the closing line, the line end.
using kalvo::kLineWidth;
using events::kClosingLine;
using events::kLineEnd;

// How a line ended in the file.
enum class LineEnd { CrLf, Cr, Lf, None };

// One line as an editor shows it: its bytes without the line end, in the bytes it was split from.
struct RawLine {
  std::string_view Text;
  LineEnd End = LineEnd::None;
};

// A file's bytes taken apart into lines, up to its first Ctrl-Z.
struct RawFile {
  std::vector<RawLine> Lines;
  bool HasCtrlZ = false;         // a Ctrl-Z ends the lines
  int CtrlZLine = 0;             // the line (from 1) that holds it
  bool BytesAfterCtrlZ = false;  // something other than Ctrl-Z follows it
  int LinesAfterCtrlZ = 0;       // line ends after it, roughly the lines the program never reads
};

// Splits bytes at CR LF, a lone CR and a lone LF; a Ctrl-Z ends the lines.
RawFile SplitRawLines(std::string_view bytes);

// A file in the parts its canonical form puts in order. The lines point into the file's bytes, or
// into Owned for lines that the tool made: a large file is held once, not once per copy of it.
struct EventFileParts {
  std::vector<std::string_view> Headers;  // the leading lines that start with '!'
  std::vector<std::string_view> Events;   // every other line but the closing lines, in file order
  int ClosingLines = 0;                   // lines that are exactly the closing line, wherever they stood
  bool EndsWithCtrlZ = false;             // a Ctrl-Z at the very end, kept there
  std::deque<std::string> Owned;          // the bytes of the lines that are no part of the file's own
};

// Sorts the lines of a file into its parts; a file with bytes after a Ctrl-Z is not taken apart.
EventFileParts PartsOf(const RawFile& raw);
// Keeps a line that the tool made with the parts; the view stays valid as long as they live.
std::string_view Keep(EventFileParts& parts, std::string line);
// True when a sorts before b by the first ten characters, compared as unsigned bytes.
bool KeyLess(std::string_view a, std::string_view b);
// Whether line continues lead: 'C' in column 10 and columns 1-9 the same.
bool Continues(std::string_view line, std::string_view lead);
// Puts the event lines in key order, stable, each entry's continuation lines and any '!' line after
// it kept right after it.
void SortEvents(std::vector<std::string_view>& events);
// The canonical bytes: headers, the sorted events, two closing lines, CR LF after each.
std::string CanonicalBytes(const EventFileParts& parts);
// Whether bytes are the canonical bytes of the parts, without making them.
bool IsCanonical(const EventFileParts& parts, std::string_view bytes);

}  // namespace kalvo::db
