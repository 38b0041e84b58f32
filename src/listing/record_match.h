#pragma once
// The listing: which records belong to the selected day, their sections and their prefixes.
#include <array>

#include "calendar/run_date.h"
#include "events/event_files.h"
#include "listing/page_state.h"
#include "run/options.h"
#include "system/console_out.h"

namespace kalvo::listing {

// The listing's sections, in the order they appear; the listing only moves forward.
enum class ListSection { Birthdays, Remember, History };

// What the listing keeps for the whole run: one instance, owned by the run sequence.
struct ListingState {
  PageState Page;
  ListSection Section = ListSection::Birthdays;
  std::array<char, 4> PreviousYear = {'z', 'x', 'y', 'w'};  // joins no real year
  bool ExactMatch = false;
};

// Everything one record's examination reads and writes, gathered for the calls of the listing.
struct ListingContext {
  const calendar::CalendarState& Calendar;
  const run::RunOptions& Options;
  ListingState& Listing;
  system::ConsoleOut& Out;
  system::ConsoleIn& In;
};

// The line printed under the birthdays header on 15 December.
inline constexpr std::string_view kDecember15Line =
    "        KALVO/PC II - birthdays, reminders and history for every day of the year";

// Sets the fourth character of PreviousYear to '&', so that the next line is never joined.
void BreakTheJoin(ListingState& listing);
// Prints the header of Remember or History and moves the section there.
void OpenSection(const ListingContext& context, ListSection section);
// Decides for the record in line whether it belongs to the selected day, and prints it if so.
void ExamineRecord(const ListingContext& context, events::LineBuffer& line);
// The birthdays header, then every record of the merged stream until EndOfData.
void ListDay(const ListingContext& context, events::EventsState& events);

}  // namespace kalvo::listing
