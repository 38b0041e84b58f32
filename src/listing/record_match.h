#pragma once
// The listing: which records belong to the selected day, their sections and their prefixes.
#include <string_view>

#include "events/events_state.h"
#include "listing/listing_state.h"

namespace kalvo::listing {

// The line printed under the birthdays header on 15 December.
inline constexpr std::string_view kDecember15Line =
    "        KALVO/PC II - birthdays, reminders and history for every day of the year";

// Prints the header of Remember or History and moves the section there.
void OpenSection(ListingContext& context, ListSection section);
// Decides for the record in line whether it belongs to the selected day, and prints it if so.
void ExamineRecord(ListingContext& context, LineBuffer& line);
// The birthdays header, then every record of the merged stream until EndOfData.
void ListDay(ListingContext& context, events::EventsState& events);

}  // namespace kalvo::listing
