#include "listing/paging.h"

#include <string>

#include "listing/record_match.h"
#include "listing/styling.h"

namespace kalvo::listing {

void PrintKeyNotice(const run::RunOptions& options, PageState& page, system::ConsoleOut& out) {
  if (!options.ShowNotice || options.NoPause) return;
  WriteStyle(out, options, kNoticeColour);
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
  WriteStyle(context.Out, context.Options, kYellowOnRed);
  BreakTheJoin(context.Listing);
  system::Write(context.Out, "   >>> Hit \"Enter\" to Continue <<<   ");
  WriteStyle(context.Out, context.Options, kBlackOnBlack);
  system::Flush(context.Out);
  system::SkipInputLine(context.In);
  RestoreSectionColour(context.Listing, context.Options, context.Out);
  page.LineCount = 0;
  system::EndLine(context.Out);
}

}  // namespace kalvo::listing
