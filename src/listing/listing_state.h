#pragma once
// What the listing keeps for the whole run, and what one record's examination is handed.
#include <array>
#include <cstdint>

#include "calendar/run_date.h"
#include "shared/run_options.h"
#include "system/console_out.h"

namespace kalvo::listing {

// Lines counted since the last pause, and the count after which the listing pauses.
struct PageState {
  std::int16_t LineCount = 0;
  std::int16_t PageLength = 21;
};

// Adds to the counter. NOPAUSE never resets it, so a long run stops the count at its largest
// value instead of wrapping to a negative one (which would never pass the page length again).
inline void CountLines(PageState& page, int lines) {
  int count = page.LineCount + lines;
  page.LineCount = static_cast<std::int16_t>(count > 32767 ? 32767 : count);
}

// The listing's sections, in the order they appear; the listing only moves forward.
enum class ListSection { Birthdays, Remember, History };

// What the listing keeps for the whole run: one instance, owned by the run sequence.
struct ListingState {
  PageState Page;
  ListSection Section = ListSection::Birthdays;
  std::array<char, 4> PreviousYear = {'z', 'x', 'y', 'w'};  // joins no real year
  bool ExactMatch = false;
};

// Sets the fourth character of PreviousYear to '&', so that the next line is never joined.
inline void BreakTheJoin(ListingState& listing) { listing.PreviousYear[3] = '&'; }

// Everything one record's examination reads and writes, gathered for the calls of the listing.
// They take it as ListingContext&: they write the listing state and the console through it.
struct ListingContext {
  const calendar::CalendarState& Calendar;
  const RunOptions& Options;
  ListingState& Listing;
  system::ConsoleOut& Out;
  system::ConsoleIn& In;
};

}  // namespace kalvo::listing
