/*
 * Keeps the listing's line count in step with the screen and waits for Enter when a page is full.
 * The count starts from what already stands above the listing, grows with the key notice, and goes
 * back to 0 at each pause. CountOpeningLines has to run before PrintKeyNotice, because it sets the
 * count instead of adding to it.
 */
#include "listing/paging.h"

#include <string>

#include "listing/styling.h"
#include "system/console_style.h"

namespace kalvo::listing {

namespace {
// The notice's ■, « and »: the old console's code page 437 bytes, or the same characters in UTF-8.
struct NoticeSymbols {
  std::string_view Square, Open, Close;
};
constexpr NoticeSymbols kCodePage437Symbols = {"\xFE", "\xAE", "\xAF"};
constexpr NoticeSymbols kUtf8Symbols = {"\xE2\x96\xA0", "\xC2\xAB", "\xC2\xBB"};

std::string NoticeLine(int lines_per_page, const NoticeSymbols& symbols) {
  const std::string squares = std::string(symbols.Square) + std::string(symbols.Square) + " ";
  auto key = [&](std::string_view name, std::string_view effect) {
    return squares + std::string(symbols.Open) + std::string(name) + std::string(symbols.Close) + " " +
           std::string(effect) + " ";
  };
  return squares + std::to_string(lines_per_page) + " lines/page " + key("Ctrl-S", "Pauses") +
         key("Ctrl-Q", "Resumes") + key("Ctrl-C", "Quits") + squares.substr(0, squares.size() - 1);
}
}  // namespace

void CountOpeningLines(PageState& page, std::size_t header_lines) {
  constexpr std::size_t kOpeningLines = 6;
  // Three header lines give 9. The sum is capped while still a size_t, before the cast could wrap
  // it.
  std::size_t count = kOpeningLines + header_lines;  // the counter holds no more than 32767
  page.LineCount = static_cast<std::int16_t>(count > 32767 ? 32767 : count);
}

void PrintKeyNotice(const RunOptions& options, PageState& page, system::ConsoleOut& out) {
  if (!options.ShowNotice || options.NoPause) return;
  system::WriteStyle(out, options.NoColor, system::kNoticeColour);
  // A page length of 21 is shown as 25 lines/page, 39 as 43 and 46 as 50.
  system::WriteLine(out, NoticeLine(page.PageLength + 4, out.Utf8 ? kUtf8Symbols : kCodePage437Symbols));
  CountLines(page, 2);
  system::EndLine(out);
}

void PausePage(ListingContext& context) {
  PageState& page = context.Listing.Page;
  system::EndLine(context.Out);
  system::WriteStyle(context.Out, context.Options.NoColor, system::kYellowOnRed);
  // The next record is then not joined to a year printed above the pause.
  BreakTheJoin(context.Listing);
  system::Write(context.Out, kEnterPrompt);
  system::WriteStyle(context.Out, context.Options.NoColor, system::kBlackOnBlack);
  // The prompt must be out before the read blocks.
  system::Flush(context.Out);
  system::SkipInputLine(context.In);
  // Replaces black on black, in which the next records could not be seen.
  RestoreSectionColour(context.Listing, context.Options, context.Out);
  page.LineCount = 0;
  system::EndLine(context.Out);
}

}  // namespace kalvo::listing
