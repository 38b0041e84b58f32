#include "listing/record_match.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "events/event_files.h"
#include "events/month_scan.h"
#include "listing/paging.h"
#include "listing/styling.h"
#include "system/console_style.h"

namespace kalvo::listing {

namespace {

// Position p of a line, from 1, whatever its current length.
char& At(LineBuffer& line, int p) { return line.Chars[static_cast<std::size_t>(p - 1)]; }

bool IsWildcard(char c) { return c == ' ' || c == '?'; }

// Drops the type and the month tens digit: the positions past the new length keep what they held.
void RemoveFirstTwo(LineBuffer& line) {
  if (line.Length > 2) std::memmove(line.Chars.data(), line.Chars.data() + 2, line.Length - 2u);
  line.Length = static_cast<std::uint8_t>(line.Length > 2 ? line.Length - 2 : 0);
}

void WriteSectionHeader(ListingContext& context, std::string_view text, std::string_view colour) {
  const calendar::SelectedDate& selected = context.Calendar.Selected;
  system::WriteStyle(context.Out, context.Options.NoColor, system::kSectionBar);
  system::Write(context.Out, text);
  system::Write(context.Out, calendar::MonthNames[selected.Month]);
  system::Write(context.Out, " " + std::to_string(selected.Day) + ": ");
  system::WriteStyle(context.Out, context.Options.NoColor, colour);
  system::EndLine(context.Out);
}

}  // namespace

void OpenSection(ListingContext& context, ListSection section) {
  context.Listing.Section = section;
  system::EndLine(context.Out);
  BreakTheJoin(context.Listing);
  if (section == ListSection::Remember) {
    WriteSectionHeader(context, " Things to Remember for ", system::kGreenOnBlack);
  } else {
    WriteSectionHeader(context, " Events in History on ", system::kCyanOnBlack);
  }
  CountLines(context.Listing.Page, 2);
}

namespace {

constexpr unsigned kZeros = '0' << 8 | '0';

// Two characters as one number, so that a month or a day is compared at once.
unsigned Pair(char high, char low) {
  return static_cast<unsigned>(static_cast<unsigned char>(high)) << 8 | static_cast<unsigned char>(low);
}

// Columns first and first + 1 as one number, read as the wildcard fold leaves them.
unsigned FoldedPair(const char* columns, int first) {
  char high = columns[first - 1], low = columns[first];
  if (IsWildcard(high) && IsWildcard(low)) return kZeros;
  return Pair(high, low);
}

// The date tests on the folded month and day: whether the record belongs to the day, and in
// same_day whether it has the day's own month and day. They are combined without early exits,
// as which of them holds is as random as the file.
bool MatchesDay(const calendar::SelectedDate& selected, unsigned month, unsigned day, bool& same_day) {
  const char* key = selected.Key.data();
  bool this_month = month == Pair(key[0], key[1]);
  bool this_day = day == Pair(key[2], key[3]);
  same_day = this_month & this_day;
  // The same day, this day of any month, or any day of this month.
  return same_day | (this_day & (month == kZeros)) | (this_month & (day == kZeros));
}

// The pairs of columns 4-5 that the day test lets through, as numbers in their order: the
// folded wildcards, "00" and the day's own.
std::array<unsigned, 6> PairsLetThrough(const calendar::SelectedDate& selected) {
  std::array<unsigned, 6> pairs = {Pair(' ', ' '), Pair(' ', '?'), Pair('?', ' '), Pair('?', '?'), kZeros,
                                   Pair(selected.Key[2], selected.Key[3])};
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

// The day test as the month scan runs it on lines still in its buffer, for the record with
// columns 1-10 at columns: the heads with its type and month whose columns 4-5 lie between the
// same two pairs let through as its own, which the test turns away as it turns away this record;
// nearly every line of a large file has another day, and the lines of one span follow each other
// in a sorted file. Empty when the day test lets the record through, for the examination to decide.
events::KeySpan TurnedAwaySpan(const std::array<unsigned, 6>& through, const char* columns) {
  unsigned pair = Pair(columns[3], columns[4]);
  const unsigned* above = through.begin();
  while (above != through.end() && *above <= pair) ++above;
  if (above != through.begin() && above[-1] == pair) return {};
  constexpr unsigned kPairShift = 24;  // columns 4-5 in a head
  constexpr std::uint64_t kPrefix = ~((std::uint64_t{1} << 40) - 1);  // columns 1-3
  std::uint64_t prefix = events::HeadOf(columns) & kPrefix;
  events::KeySpan span;
  span.Low = prefix | (above == through.begin() ? 0 : std::uint64_t{above[-1] + 1} << kPairShift);
  // Past the last pair the span reaches the next type and month, or the largest head.
  span.High = above != through.end()  ? prefix | std::uint64_t{*above} << kPairShift
              : prefix != kPrefix     ? prefix + (std::uint64_t{1} << 40)
                                      : ~std::uint64_t{0};
  return span;
}

// The start of the examination: folds the wildcards of columns 2-5 in place, sets ExactMatch and
// says whether the record belongs to the day. Nearly every record of a large file ends here.
bool BelongsToDay(ListingContext& context, LineBuffer& line) {
  const calendar::SelectedDate& selected = context.Calendar.Selected;
  char* columns = line.Chars.data();
  unsigned month = FoldedPair(columns, 2), day = FoldedPair(columns, 4);
  if (month == kZeros) std::memcpy(columns + 1, "00", 2);  // "00" stays "00"
  if (day == kZeros) std::memcpy(columns + 3, "00", 2);
  bool same_day = false;
  bool belongs = MatchesDay(selected, month, day, same_day);
  context.Listing.ExactMatch = same_day && selected.YearText.size() == 4 &&
                               std::memcmp(columns + 5, selected.YearText.data(), 4) == 0;
  return belongs;
}

// The rest of the examination, for a record that belongs to the day.
void ExamineAccepted(ListingContext& context, LineBuffer& line) {
  ListingState& listing = context.Listing;

  if (At(line, 6) != ' ') {
    At(line, 3) = 'I';
    At(line, 4) = 'n';
    if (At(line, 8) == ' ') At(line, 8) = '?';
    if (At(line, 9) == ' ') At(line, 9) = '?';
  } else {
    At(line, 3) = ' ';
    At(line, 4) = ' ';
  }
  At(line, 5) = ' ';

  char type = At(line, 1);
  if (type == 'R' && listing.Section == ListSection::Birthdays) OpenSection(context, ListSection::Remember);
  if (type == 'S' && listing.Section != ListSection::History) OpenSection(context, ListSection::History);

  if ((type == 'B' && listing.Section != ListSection::Birthdays) ||
      (type == 'R' && listing.Section == ListSection::History)) {
    RemoveFirstTwo(line);
    CheckPage(context);
    return;
  }
  if (At(line, 10) == 'C') std::memset(&At(line, 3), ' ', 8);
  if (type == '*') {
    CheckPage(context);
    return;
  }
  RemoveFirstTwo(line);

  // From here on the positions are the printed columns.
  char flag = At(line, 8);
  if (flag >= '1' && flag <= '7') {
    if (context.Options.UseSystemDate && flag - '1' == context.Calendar.Clock.DayOfWeek) {
      At(line, 8) = ' ';
      BreakTheJoin(listing);
      PrintRecord(context, line);
    }
    CheckPage(context);
    return;
  }
  if (std::memcmp(&At(line, 4), listing.PreviousYear.data(), 4) == 0) {
    std::memset(&At(line, 1), ' ', 8);
    if (listing.Section != ListSection::Remember) std::memcpy(&At(line, 5), "and", 3);
  } else {
    std::memcpy(listing.PreviousYear.data(), &At(line, 4), 4);
  }
  PrintRecord(context, line);
  CheckPage(context);
}

}  // namespace

void ExamineRecord(ListingContext& context, LineBuffer& line) {
  if (BelongsToDay(context, line)) ExamineAccepted(context, line);  // otherwise rejected: no page check
}

void ListDay(ListingContext& context, events::EventsState& events) {
  const calendar::SelectedDate& selected = context.Calendar.Selected;
  WriteSectionHeader(context, " Important Birthdays on ", system::kYellowOnBlack);
  if (selected.Month == 12 && selected.Day == 15) system::WriteLine(context.Out, kDecember15Line);

  const std::array<unsigned, 6> through = PairsLetThrough(selected);
  auto refusal = [&through](const char* columns) { return TurnedAwaySpan(through, columns); };
  // The first record is examined even when the stream is already at its end; the one delivered
  // by the call that ends it never is.
  events::NextRecord(events);
  do {
    ExamineRecord(context, events.CurrentLine);
    // The month lines that follow in the month buffer, at once: only those that may belong to the
    // day, and the last, are examined.
    events::ListMonthLines(events.Scan, events.MonthFile, events.MonthLine, events.MonthKey, events.OwnKey,
                           events.CurrentLine, refusal, [&context](LineBuffer& line) { ExamineRecord(context, line); });
    events::NextRecord(events);
  } while (!events.EndOfData);
}

}  // namespace kalvo::listing
