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
// Once the count has passed the page length: the prompt, one line of input, a fresh page.
void CheckPage(ListingContext& context);

}  // namespace kalvo::listing
