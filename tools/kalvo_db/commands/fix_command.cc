#include "commands/fix_command.h"

#include "text/code_page.h"
#include "entries/event_lines.h"
#include "events/event_format.h"
#include "files/data_directory.h"
#include "files/rewrite.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

using events::kKeyWidth;

constexpr std::string_view kFixHelp =
    "Usage: kalvo-db fix [--dry-run] [--own-copy] [--from-encoding CP] [FILE...]\n"
    "Rewrites each file (by default KALVO.OWN of the data directory the listing\n"
    "program reads) in canonical form: its leading '!' header lines first, then\n"
    "the event lines sorted by their first ten characters (stable, and each line\n"
    "keeps the continuation lines that follow it), CR LF line ends and the two\n"
    "closing lines of ten 'z'. Nothing else changes: lines stay byte for byte,\n"
    "over-long ones too. The new file is written beside the old one and renamed\n"
    "over it, and the old one is kept as FILE.bak; a file already in canonical form\n"
    "is left untouched.\n"
    "  --dry-run   tell what would change, and change nothing\n"
    "  --own-copy  make a link into the installed database a file of your own\n"
    "              first (upgrades then no longer reach it); without it such a\n"
    "              link is never written through\n"
    "  --from-encoding CP\n"
    "              convert the texts from the code page CP (CP437, CP1252 or LATIN1)\n"
    "              to UTF-8; a line that grows past 255 bytes goes on in a\n"
    "              continuation line\n"
    "A byte order mark before the first line is dropped. The new file keeps the\n"
    "owner, group, mode and extended attributes of the old one; a file without any\n"
    "write bit, a file of another user and a file with several hard links are left\n"
    "as they are, with the reason.\n"
    "A file with bytes after a Ctrl-Z is left alone: mend it by hand first.\n"
    "Exit status: 0 done, 1 a file left alone, 2 a file could not be read or\n"
    "written.\n";

constexpr OptionRule kFixOptions[] = {
    {"--dry-run", "-n", ""},
    {kOwnCopyOption, "", ""},
    {"--from-encoding", "", "--from-encoding needs CP437, CP1252 or LATIN1"},
};

// What a conversion did, or why it did nothing.
struct Conversion {
  std::string Problem;  // empty when it went through
  int Converted = 0;    // lines whose bytes changed
  int Continued = 0;    // lines that grew past 255 bytes and go on in continuation lines
};

bool HasHighBytes(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Converts the header lines and the texts (columns 11 on) of the event lines from the code page to
// UTF-8; a line that grows past 255 bytes goes on in lines of its own (header lines as header
// lines, event lines as continuation lines), split only between characters, at a blank where there
// is one. A file that is UTF-8 already is left alone with a Problem.
Conversion ConvertToUtf8(EventFileParts& parts, std::string_view code_page) {
  Conversion conversion;
  bool any_high = false, all_utf8 = true;
  for (const std::vector<std::string_view>* lines : {&parts.Headers, &parts.Events}) {
    for (std::string_view line : *lines) {
      any_high = any_high || HasHighBytes(line);
      all_utf8 = all_utf8 && IsValidUtf8(line);
    }
  }
  if (!any_high) return conversion;  // plain ASCII reads the same in every one of them
  if (all_utf8) {
    conversion.Problem = "its text is UTF-8 already; converting it again would garble every character beyond ASCII";
    return conversion;
  }
  Utf8Converter converter(code_page);
  if (!converter.IsOpen()) {
    conversion.Problem = "this system cannot convert from " + std::string(code_page);
    return conversion;
  }
  std::string converted;
  std::vector<std::string_view> headers;
  for (std::string_view line : parts.Headers) {
    if (!HasHighBytes(line)) {
      headers.push_back(line);
      continue;
    }
    if (!converter.Convert(line, converted)) {
      conversion.Problem = "a header line holds a byte that " + std::string(code_page) + " does not have";
      return conversion;
    }
    ++conversion.Converted;
    std::vector<std::string_view> pieces = TextPieces(std::string_view(converted).substr(1), kLineWidth - 1);
    conversion.Continued += pieces.size() > 1 ? 1 : 0;
    for (std::string_view piece : pieces) headers.push_back(Keep(parts, "!" + std::string(piece)));
  }
  std::vector<std::string_view> events;
  for (std::string_view line : parts.Events) {
    if (line.size() <= kKeyWidth || !HasHighBytes(line.substr(kKeyWidth))) {
      events.push_back(line);
      continue;
    }
    if (!converter.Convert(line.substr(kKeyWidth), converted)) {
      conversion.Problem = "a line holds a byte that " + std::string(code_page) + " does not have";
      return conversion;
    }
    ++conversion.Converted;
    std::string key(line.substr(0, kKeyWidth)), continued = key.substr(0, kKeyWidth - 1) + "C";
    std::vector<std::string_view> pieces = TextPieces(converted, kLineWidth - kKeyWidth);
    conversion.Continued += pieces.size() > 1 ? 1 : 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      events.push_back(Keep(parts, (i == 0 ? key : continued) + std::string(pieces[i])));
    }
  }
  parts.Headers.swap(headers);
  parts.Events.swap(events);
  return conversion;
}

// What fix was asked to do besides the canonical form.
struct FixRequest {
  bool DryRun = false;
  bool OwnCopy = false;
  std::string Encoding;  // the code page to convert from; empty: none
};

// Puts one file in canonical form, its texts converted to UTF-8 as asked, or tells what that would
// change; the report names the file itself, the end of the user's link.
void FixOneFile(const std::string& given, const FixRequest& request, ToolOutput& output, ToolStatus& status) {
  bool dry_run = request.DryRun;
  const std::string& encoding = request.Encoding;
  LoadedFile file;
  if (!LoadForRewrite(given, false, dry_run, file, output, status)) return;
  const std::string& path = file.Held.Path;
  std::vector<std::string> changes;
  if (!encoding.empty()) {
    Conversion conversion = ConvertToUtf8(file.Parts, encoding);
    if (!conversion.Problem.empty()) {
      output.Err += path + ": not converted: " + conversion.Problem + "; the file is left as it is\n";
      status = Worst(status, ToolStatus::Findings);
      return;
    }
    if (conversion.Converted > 0) {
      changes.push_back(Plural(conversion.Converted, "line", "lines") + " converted from " + encoding + " to UTF-8");
    }
    if (conversion.Continued > 0) {
      changes.push_back(Plural(conversion.Continued, "line", "lines") +
                        " grown past 255 bytes and continued on lines of their own");
    }
  }
  if (IsCanonical(file.Parts, file.Held.Bytes)) {
    output.Out += path + ": already canonical, left as it is\n";
    return;
  }
  bool converted = !changes.empty();
  std::vector<std::string> layout = ChangesOf(file);
  // After a conversion the lines are no longer the file's own: only real changes of order and
  // line ends are told besides it.
  if (!(converted && layout.size() == 1 && layout.front() == "the layout of the lines made canonical")) {
    changes.insert(changes.end(), layout.begin(), layout.end());
  }
  if (!GuardInstalled(file, request.OwnCopy, dry_run, output, status)) return;
  if (dry_run) {
    output.Out += path + ": would change: " + Joined(changes) + "\n";
    return;
  }
  std::string canonical = CanonicalBytes(file.Parts);
  if (Store(file, canonical, output, status)) {
    output.Out += path + ": changed: " + Joined(changes) + "; the old file is " + path + ".bak\n";
  }
}

ToolStatus RunFix(const Arguments& args, ToolOutput& output) {
  std::vector<std::string> files = args.Operands;
  if (files.empty()) {
    std::string dir;
    if (!DataDirectoryToWrite("fix", dir, output)) return ToolStatus::Failed;
    files.push_back(dir + "/" + std::string(events::kOwnFileName));
  }
  std::string encoding = args.Value("--from-encoding", "");
  if (args.Has("--from-encoding") && !IsKnownCodePage(encoding)) {
    return UsageError(output, "fix", "--from-encoding must be CP437, CP1252 or LATIN1, not \"" + encoding + "\"");
  }
  ToolStatus status = ToolStatus::Clean;
  FixRequest request{args.Has("--dry-run"), args.Has(kOwnCopyOption), encoding};
  for (const std::string& path : files) FixOneFile(path, request, output, status);
  return status;
}

}  // namespace

const Command kFixCommand = {"fix", kFixHelp, {kFixOptions}, RunFix};

}  // namespace kalvo::db
