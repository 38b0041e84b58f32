#include "listing/record_match.h"

#include <cstring>
#include <string>

#include "listing/paging.h"
#include "listing/styling.h"

namespace kalvo::listing {

namespace {

// Position p of a line, from 1, whatever its current length.
char& At(events::LineBuffer& line, int p) { return line.Chars[static_cast<std::size_t>(p - 1)]; }

bool IsWildcard(char c) { return c == ' ' || c == '?'; }

// Drops the type and the month tens digit: the positions past the new length keep what they held.
void RemoveFirstTwo(events::LineBuffer& line) {
  if (line.Length > 2) std::memmove(line.Chars.data(), line.Chars.data() + 2, line.Length - 2u);
  line.Length = static_cast<std::uint8_t>(line.Length > 2 ? line.Length - 2 : 0);
}

void WriteSectionHeader(const ListingContext& context, std::string_view text, std::string_view colour) {
  const calendar::SelectedDate& selected = context.Calendar.Selected;
  WriteStyle(context.Out, context.Options, kSectionBar);
  system::Write(context.Out, text);
  system::Write(context.Out, calendar::MonthNames[selected.Month]);
  system::Write(context.Out, " " + std::to_string(selected.Day) + ": ");
  WriteStyle(context.Out, context.Options, colour);
  system::EndLine(context.Out);
}

}  // namespace

void BreakTheJoin(ListingState& listing) { listing.PreviousYear[3] = '&'; }

void OpenSection(const ListingContext& context, ListSection section) {
  context.Listing.Section = section;
  system::EndLine(context.Out);
  BreakTheJoin(context.Listing);
  if (section == ListSection::Remember) {
    WriteSectionHeader(context, " Things to Remember for ", kGreenOnBlack);
  } else {
    WriteSectionHeader(context, " Events in History on ", kCyanOnBlack);
  }
  CountLines(context.Listing.Page, 2);
}

namespace {

// Steps 1 to 4 of the examination on columns 1-10 of a record (column c is columns[c - 1]):
// folds the wildcards in place, tells in exact whether the record is of the run's own date, and
// says whether it belongs to the day. Nearly every record of a large file ends here.
// On a large file the day test is the hot spot. Only the rare wildcard takes a branch; the date
// tests are combined without early exits, as which day a record has is as random as the file.
inline bool DayColumnsMatch(const calendar::SelectedDate& selected, char* columns, bool& exact) {
  auto pair = [columns](int first) {
    return static_cast<unsigned>(static_cast<unsigned char>(columns[first - 1])) << 8 |
           static_cast<unsigned char>(columns[first]);
  };
  auto fold = [columns](int first) {
    if (IsWildcard(columns[first - 1]) && IsWildcard(columns[first])) {
      columns[first - 1] = '0';
      columns[first] = '0';
    }
  };
  fold(2);
  fold(4);
  constexpr unsigned kZeros = '0' << 8 | '0';
  const char* key = selected.Key.data();
  unsigned month = pair(2), day = pair(4);
  bool this_month = month == (static_cast<unsigned>(key[0]) << 8 | static_cast<unsigned>(key[1]));
  bool this_day = day == (static_cast<unsigned>(key[2]) << 8 | static_cast<unsigned>(key[3]));
  bool any_month = month == kZeros, any_day = day == kZeros;
  bool same_day = this_month & this_day;
  exact = same_day && selected.YearText.size() == 4 &&
          std::memcmp(columns + 5, selected.YearText.data(), 4) == 0;
  // The same day, this day of any month, or any day of this month.
  return same_day | (this_day & any_month) | (this_month & any_day);
}

bool BelongsToDay(const ListingContext& context, events::LineBuffer& line) {
  return DayColumnsMatch(context.Calendar.Selected, line.Chars.data(), context.Listing.ExactMatch);
}

// Steps 5 on, for a record that belongs to the day.
void ExamineAccepted(const ListingContext& context, events::LineBuffer& line) {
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

void ExamineRecord(const ListingContext& context, events::LineBuffer& line) {
  if (BelongsToDay(context, line)) ExamineAccepted(context, line);  // otherwise rejected: no page check
}

void ListDay(const ListingContext& context, events::EventsState& events) {
  const calendar::SelectedDate& selected = context.Calendar.Selected;
  WriteSectionHeader(context, " Important Birthdays on ", kYellowOnBlack);
  if (selected.Month == 12 && selected.Day == 15) system::WriteLine(context.Out, kDecember15Line);

  auto turned_away = [&selected](events::MergeKey& columns) {
    bool exact = false;
    return !DayColumnsMatch(selected, columns.data(), exact);
  };
  // The first record is examined even when the stream is already at its end; the one delivered
  // by the call that ends it never is.
  events::NextRecord(events);
  do {
    ExamineRecord(context, events.CurrentLine);
    // A record turned away on its date columns changes nothing but the line buffers and
    // ExactMatch, so a run of them in the month buffer is passed over at once.
    if (events::PassOverMonthLines(events, turned_away) != 0) context.Listing.ExactMatch = false;
    events::NextRecord(events);
  } while (!events.EndOfData);
}

}  // namespace kalvo::listing
