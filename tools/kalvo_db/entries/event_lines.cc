#include "entries/event_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>


namespace kalvo::db {

namespace {

using events::kCtrlZ;
using events::kKeyWidth;

// One entry of a file: a line and the continuation lines that follow it, by their place. Eight
// bytes an entry, so that a sort of a large file costs little beside the file itself.
struct EntrySpan {
  std::uint32_t First = 0;
  std::uint32_t Count = 0;
};

// The entries of the event lines in canonical order.
std::vector<EntrySpan> SortedEntries(const std::vector<std::string_view>& events) {
  if (events.size() > UINT32_MAX) throw std::bad_alloc();  // more lines than any file of this kind holds
  // A plain sort by key would put every continuation line after all entries of its date and
  // year, under the last of them; an entry moves with its continuation lines instead. A '!' line
  // among the events moves with the entry before it too: sorted by its key it would come first
  // and be shown as a header line, where the program now reads it as an event line.
  std::vector<EntrySpan> entries;
  for (std::size_t i = 0; i < events.size(); ++i) {
    bool late_mark = !events[i].empty() && events[i][0] == events::kHeaderMark;
    if (!entries.empty() && (late_mark || Continues(events[i], events[entries.back().First]))) {
      ++entries.back().Count;
    } else {
      entries.push_back({static_cast<std::uint32_t>(i), 1});
    }
  }
  std::stable_sort(entries.begin(), entries.end(), [&](const EntrySpan& a, const EntrySpan& b) {
    return KeyLess(events[a.First], events[b.First]);
  });
  return entries;
}

// Hands each line of the canonical form, without its line end, to emit in order; stops when emit
// returns false.
template <typename Emit>
bool EachCanonicalLine(const EventFileParts& parts, Emit emit) {
  for (std::string_view line : parts.Headers) {
    if (!emit(line)) return false;
  }
  for (const EntrySpan& entry : SortedEntries(parts.Events)) {
    for (std::uint32_t i = 0; i < entry.Count; ++i) {
      if (!emit(parts.Events[entry.First + i])) return false;
    }
  }
  for (int i = 0; i < 2; ++i) {
    if (!emit(kClosingLine)) return false;
  }
  return true;
}

}  // namespace

RawFile SplitRawLines(std::string_view bytes) {
  RawFile raw;
  std::size_t start = 0;   // where the open line began
  bool open_line = false;  // bytes seen since the last line end
  std::size_t i = 0;
  for (; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == kCtrlZ) break;
    if (c == '\r' || c == '\n') {
      LineEnd end = LineEnd::Lf;
      std::string_view text = bytes.substr(start, i - start);
      if (c == '\r') {
        end = LineEnd::Cr;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
          end = LineEnd::CrLf;
          ++i;
        }
      }
      raw.Lines.push_back({text, end});
      start = i + 1;
      open_line = false;
      continue;
    }
    open_line = true;
  }
  if (open_line) raw.Lines.push_back({bytes.substr(start, i - start), LineEnd::None});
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

void SortEvents(std::vector<std::string_view>& events) {
  std::vector<std::string_view> sorted;
  sorted.reserve(events.size());
  for (const EntrySpan& entry : SortedEntries(events)) {
    for (std::uint32_t i = 0; i < entry.Count; ++i) sorted.push_back(events[entry.First + i]);
  }
  events.swap(sorted);
}

std::string_view Keep(EventFileParts& parts, std::string line) { return parts.Owned.emplace_back(std::move(line)); }

std::string CanonicalBytes(const EventFileParts& parts) {
  std::size_t size = parts.EndsWithCtrlZ ? 1 : 0;
  for (std::string_view line : parts.Headers) size += line.size() + kLineEnd.size();
  for (std::string_view line : parts.Events) size += line.size() + kLineEnd.size();
  size += 2 * (kClosingLine.size() + kLineEnd.size());
  std::string bytes;
  bytes.reserve(size);  // exactly: a growing string would hold up to twice the file
  EachCanonicalLine(parts, [&](std::string_view line) {
    bytes.append(line).append(kLineEnd);
    return true;
  });
  if (parts.EndsWithCtrlZ) bytes.push_back(kCtrlZ);  // an old editor's end mark stays where it was
  return bytes;
}

bool IsCanonical(const EventFileParts& parts, std::string_view bytes) {
  auto take = [&](std::string_view expected) {
    if (bytes.substr(0, expected.size()) != expected) return false;
    bytes.remove_prefix(expected.size());
    return true;
  };
  if (!EachCanonicalLine(parts, [&](std::string_view line) { return take(line) && take(kLineEnd); })) return false;
  return parts.EndsWithCtrlZ ? bytes == std::string_view("\x1A", 1) : bytes.empty();
}

}  // namespace kalvo::db
