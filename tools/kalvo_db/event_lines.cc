#include "event_lines.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "events/event_files.h"

namespace kalvo::db {

namespace {

using events::kCtrlZ;
using events::kKeyWidth;
constexpr std::size_t kTextWidth = kLineWidth - kKeyWidth;

bool IsWild(char c) { return c == ' ' || c == '?'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One entry of a file: a line and the continuation lines that follow it.
struct EntryLines {
  std::vector<std::string> Lines;
};

// Cuts a text into pieces that fit beside the ten key columns, at a blank where there is one.
std::vector<std::string> PiecesOf(std::string_view text) {
  std::vector<std::string> pieces;
  while (text.size() > kTextWidth) {
    std::size_t cut = text.rfind(' ', kTextWidth);
    if (cut == std::string_view::npos || cut == 0) cut = kTextWidth;
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  pieces.emplace_back(text);
  return pieces;
}

}  // namespace

RawFile SplitRawLines(std::string_view bytes) {
  RawFile raw;
  std::string text;
  bool open_line = false;  // bytes seen since the last line end
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == kCtrlZ) break;
    if (c == '\r' || c == '\n') {
      LineEnd end = LineEnd::Lf;
      if (c == '\r') {
        end = LineEnd::Cr;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
          end = LineEnd::CrLf;
          ++i;
        }
      }
      raw.Lines.push_back({std::move(text), end});
      text.clear();
      open_line = false;
      continue;
    }
    text.push_back(c);
    open_line = true;
  }
  if (open_line) raw.Lines.push_back({std::move(text), LineEnd::None});
  if (i < bytes.size()) {
    raw.HasCtrlZ = true;
    raw.CtrlZLine = static_cast<int>(raw.Lines.size()) + (open_line ? 0 : 1);
    std::string_view rest = bytes.substr(i);
    raw.BytesAfterCtrlZ = rest.find_first_not_of(kCtrlZ) != std::string_view::npos;
    raw.LinesAfterCtrlZ = static_cast<int>(std::count(rest.begin(), rest.end(), '\n'));
  }
  return raw;
}

EventFileParts PartsOf(const RawFile& raw) {
  EventFileParts parts;
  parts.EndsWithCtrlZ = raw.HasCtrlZ;
  bool in_headers = true;
  for (const RawLine& line : raw.Lines) {
    if (in_headers && !line.Text.empty() && line.Text[0] == events::kHeaderMark) {
      parts.Headers.push_back(line.Text);
      continue;
    }
    in_headers = false;
    if (line.Text == kClosingLine) {
      ++parts.ClosingLines;
    } else {
      parts.Events.push_back(line.Text);
    }
  }
  return parts;
}

bool KeyLess(std::string_view a, std::string_view b) {
  a = a.substr(0, std::min(a.size(), kKeyWidth));
  b = b.substr(0, std::min(b.size(), kKeyWidth));
  std::size_t n = std::min(a.size(), b.size());
  int order = std::memcmp(a.data(), b.data(), n);  // unsigned bytes, as the merge compares keys
  return order < 0 || (order == 0 && a.size() < b.size());
}

bool Continues(std::string_view line, std::string_view lead) {
  return line.size() >= kKeyWidth && lead.size() >= kKeyWidth - 1 && line[kKeyWidth - 1] == 'C' &&
         line.substr(0, kKeyWidth - 1) == lead.substr(0, kKeyWidth - 1);
}

void SortEvents(std::vector<std::string>& events) {
  // A plain sort by key would put every continuation line after all entries of its date and
  // year, under the last of them; an entry moves with its continuation lines instead. A '!' line
  // among the events moves with the entry before it too: sorted by its key it would come first
  // and be shown as a header line, where the program now reads it as an event line.
  std::vector<EntryLines> entries;
  for (std::string& line : events) {
    bool late_mark = !line.empty() && line[0] == '!';
    if (!entries.empty() && (late_mark || Continues(line, entries.back().Lines.front()))) {
      entries.back().Lines.push_back(std::move(line));
    } else {
      entries.push_back({{std::move(line)}});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [](const EntryLines& a, const EntryLines& b) {
    return KeyLess(a.Lines.front(), b.Lines.front());
  });
  events.clear();
  for (EntryLines& entry : entries) {
    for (std::string& line : entry.Lines) events.push_back(std::move(line));
  }
}

std::string CanonicalBytes(const EventFileParts& parts) {
  std::vector<std::string> events = parts.Events;
  SortEvents(events);
  std::string bytes;
  for (const std::string& line : parts.Headers) bytes.append(line).append(kLineEnd);
  for (const std::string& line : events) bytes.append(line).append(kLineEnd);
  for (int i = 0; i < 2; ++i) bytes.append(kClosingLine).append(kLineEnd);
  if (parts.EndsWithCtrlZ) bytes.push_back(kCtrlZ);  // an old editor's end mark stays where it was
  return bytes;
}

PairForm FormOf(char first, char second) {
  if (IsWild(first) && IsWild(second)) return PairForm::Wildcard;
  if (first == '0' && second == '0') return PairForm::Wildcard;
  if (IsDigit(first) && IsDigit(second)) return PairForm::Number;
  return PairForm::Bad;
}

int DaysIn(int month) {
  constexpr std::array<int, 12> kDays = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month >= 1 && month <= 12 ? kDays[static_cast<std::size_t>(month - 1)] : 0;
}

std::string_view BaseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

int MonthOfFileName(std::string_view path) {
  std::string_view name = BaseName(path);
  for (int month = 1; month <= 12; ++month) {
    std::array<char, 9> month_name = events::MonthFileNameFor(month);
    if (name == std::string_view(month_name.data(), month_name.size())) return month;
  }
  return 0;
}

std::vector<std::string> FormatEntry(const NewEntry& entry) {
  std::string columns = std::string(1, entry.Type) + entry.Date + entry.Year;
  std::vector<std::string> lines;
  for (const std::string& text : entry.Texts) {
    for (const std::string& piece : PiecesOf(text)) {
      lines.push_back(columns + (lines.empty() ? entry.Flag : 'C') + piece);
    }
  }
  return lines;
}

}  // namespace kalvo::db
