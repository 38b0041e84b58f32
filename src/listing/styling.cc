#include "listing/styling.h"

#include <cstring>

#include "listing/record_match.h"

namespace kalvo::listing {

void WriteStyle(system::ConsoleOut& out, const run::RunOptions& options, std::string_view sequence) {
  if (!options.NoColor) system::Write(out, sequence);
}

void RestoreSectionColour(const ListingState& listing, const run::RunOptions& options, system::ConsoleOut& out) {
  switch (listing.Section) {
    case ListSection::History: WriteStyle(out, options, kCyanOnBlack); break;
    case ListSection::Remember: WriteStyle(out, options, kGreenOnBlack); break;
    case ListSection::Birthdays: WriteStyle(out, options, kYellowOnBlack); break;
  }
}

void PrintRecord(const ListingContext& context, events::LineBuffer& line) {
  CountLines(context.Listing.Page, 1);
  bool highlight = context.Listing.ExactMatch;
  if (highlight) {
    // Over whatever prefix the listing made, whatever the line's length.
    std::memcpy(line.Chars.data(), "Today -", 7);
    system::WriteChar(context.Out, '\a');
    WriteStyle(context.Out, context.Options, kHighlight);
  }
  system::Write(context.Out, std::string_view(line.Chars.data(), line.Length));
  if (highlight && !context.Options.NoColor) {
    system::Write(context.Out, kBoldWhiteOnBlack);
    RestoreSectionColour(context.Listing, context.Options, context.Out);
  }
  system::EndLine(context.Out);
}

}  // namespace kalvo::listing
