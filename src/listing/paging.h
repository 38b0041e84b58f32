#pragma once
// The keyboard notice, the page counter's start, and the pause when a page is full.
#include <cstddef>
#include <string_view>

#include "listing/listing_state.h"
#include "system/console_out.h"

namespace kalvo::listing {

// The prompt of every wait for Enter: the pause of a full page, and WAIT's at the end of the run.
inline constexpr std::string_view kEnterPrompt = "   >>> Hit \"Enter\" to Continue <<<   ";

// Starts the page counter after the file block: the banner, the greeting and the block's frame
// make six lines, and each line the block showed of the files' headers one more.
void CountOpeningLines(PageState& page, std::size_t header_lines);
// The notice of the page size and the console's keys; nothing with NOWARN or NOPAUSE.
void PrintKeyNotice(const RunOptions& options, PageState& page, system::ConsoleOut& out);
// The prompt, one line of input and a fresh page: what CheckPage does on a full page.
void PausePage(ListingContext& context);
// Once the count has passed the page length: the pause. Inline: every printed record asks.
inline void CheckPage(ListingContext& context) {
  if (context.Listing.Page.LineCount > context.Listing.Page.PageLength) PausePage(context);
}

}  // namespace kalvo::listing
