#pragma once
// The colours of the listing's sections, and the printing of a record.
#include "listing/listing_state.h"
#include "shared/line_buffer.h"
#include "system/console_out.h"

namespace kalvo::listing {

// Writes the colour of the current listing section (nothing with NOCOLOR).
void RestoreSectionColour(const ListingState& listing, const RunOptions& options, system::ConsoleOut& out);
// Prints one record line: counts it, and highlights a record of the exact run date with
// "Today - ", the bell and (with colour) blinking, followed by the section colour.
void PrintRecord(ListingContext& context, LineBuffer& line);

}  // namespace kalvo::listing
