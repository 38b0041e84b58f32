#include "listing/paging.h"

#include <string>

#include "listing/record_match.h"
#include "listing/styling.h"
#include "system/console_style.h"

namespace kalvo::listing {

void CountOpeningLines(PageState& page, std::size_t header_lines) {
  constexpr std::size_t kOpeningLines = 6;
  std::size_t count = kOpeningLines + header_lines;  // the counter holds no more than 32767
  page.LineCount = static_cast<std::int16_t>(count > 32767 ? 32767 : count);
}

void PrintKeyNotice(const RunOptions& options, PageState& page, system::ConsoleOut& out) {
  if (!options.ShowNotice || options.NoPause) return;
  system::WriteStyle(out, options.NoColor, system::kNoticeColour);
  system::Write(out, "\xFE\xFE ");
  system::Write(out, std::to_string(page.PageLength + 4));
  system::WriteLine(out,
                    " lines/page \xFE\xFE \xAE" "Ctrl-S\xAF Pauses \xFE\xFE \xAE" "Ctrl-Q\xAF Resumes \xFE\xFE "
                    "\xAE" "Ctrl-C\xAF Quits \xFE\xFE");
  CountLines(page, 2);
  system::EndLine(out);
}

void CheckPage(const ListingContext& context) {
  PageState& page = context.Listing.Page;
  if (page.LineCount <= page.PageLength) return;
  system::EndLine(context.Out);
  system::WriteStyle(context.Out, context.Options.NoColor, system::kYellowOnRed);
  BreakTheJoin(context.Listing);
  system::Write(context.Out, "   >>> Hit \"Enter\" to Continue <<<   ");
  system::WriteStyle(context.Out, context.Options.NoColor, system::kBlackOnBlack);
  system::Flush(context.Out);
  system::SkipInputLine(context.In);
  RestoreSectionColour(context.Listing, context.Options, context.Out);
  page.LineCount = 0;
  system::EndLine(context.Out);
}

}  // namespace kalvo::listing
