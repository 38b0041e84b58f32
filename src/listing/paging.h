#pragma once
// The keyboard notice and the pause when a page is full.
#include "listing/page_state.h"
#include "run/options.h"
#include "system/console_out.h"

namespace kalvo::listing {

struct ListingContext;

// The notice of the page size and the console's keys; nothing with NOWARN or NOPAUSE.
void PrintKeyNotice(const run::RunOptions& options, PageState& page, system::ConsoleOut& out);
// Once the count has passed the page length: the prompt, one line of input, a fresh page.
void CheckPage(const ListingContext& context);

}  // namespace kalvo::listing
