#pragma once
// Event files as lines of bytes: taking a file apart, its columns, its canonical form and new lines.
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

// Columns 2-3 or 4-5 of a line.
enum class PairForm { Number, Wildcard, Bad };
// Two blanks, two '?', a mix of both, or "00" are a wildcard; two digits a number; the rest bad.
PairForm FormOf(char first, char second);
// Days of a month 1..12, February with its 29th.
int DaysIn(int month);
// Whether a year of the Gregorian calendar has a 29 February.
bool IsLeap(int year);
// The month of a file named KALVO.JAN .. KALVO.DEC (the name without its directory), or 0.
int MonthOfFileName(std::string_view path);
// The name without its directory.
std::string_view BaseName(std::string_view path);

// One entry to write: the type, "MMDD" as the file holds it, the year columns and the text.
struct NewEntry {
  char Type = 'S';
  std::string Date;                  // four characters
  std::string Year = "    ";         // four characters
  std::vector<std::string> Texts;    // the text, then the texts of its continuation lines
  char Flag = ' ';                   // column 10 of the first line: blank, or a weekday '1'..'7'
};
// The lines of an entry; a text too wide for one line goes on in continuation lines.
std::vector<std::string> FormatEntry(const NewEntry& entry);

}  // namespace kalvo::db
