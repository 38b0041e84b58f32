/*
 * Chooses the colour of the listing's text and writes its records. An ordinary record is written
 * with no colour of its own: it relies on the section's colour being in force already, which
 * section headers, pauses and highlighted records each leave behind them.
 */
#include "listing/styling.h"

#include <cstring>

#include "system/console_style.h"

namespace kalvo::listing {

void RestoreSectionColour(const ListingState& listing, const RunOptions& options, system::ConsoleOut& out) {
  switch (listing.Section) {
    case ListSection::History: system::WriteStyle(out, options.NoColor, system::kCyanOnBlack); break;
    case ListSection::Remember: system::WriteStyle(out, options.NoColor, system::kGreenOnBlack); break;
    case ListSection::Birthdays: system::WriteStyle(out, options.NoColor, system::kYellowOnBlack); break;
  }
}

void PrintRecord(ListingContext& context, LineBuffer& line) {
  CountLines(context.Listing.Page, 1);
  bool highlight = context.Listing.ExactMatch;
  if (highlight) {
    // Over whatever prefix the listing made, whatever the line's length.
    std::memcpy(line.Chars.data(), "Today -", 7);
    system::WriteChar(context.Out, '\a');
    system::WriteStyle(context.Out, context.Options.NoColor, system::kHighlight);
  }
  // The length still bounds what is printed: a highlighted record of length 5 shows only "Today".
  std::string_view text(line.Chars.data(), line.Length);
  if (highlight && !context.Options.NoColor) {
    system::Write(context.Out, text);
    // Ends the highlight before the line end, so that the next record starts in the section's
    // colour.
    system::Write(context.Out, system::kBoldWhiteOnBlack);
    RestoreSectionColour(context.Listing, context.Options, context.Out);
    system::EndLine(context.Out);
  } else {
    system::WriteLine(context.Out, text);  // one call for the many lines of a long listing
  }
}

}  // namespace kalvo::listing
