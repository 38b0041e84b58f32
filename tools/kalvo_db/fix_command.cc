/*
 * Rewrites each file named on the command line into one canonical byte form, or reports what that
 * would change. The whole new content is built in memory and compared with the loaded bytes, and
 * only a difference leads on to the guard for installed files and then to the write. One status,
 * passed by reference through each step, becomes the exit status.
 */
#include "fix_command.h"

#include "event_lines.h"
#include "rewrite.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kFixHelp =
    "Usage: kalvo-db fix [--dry-run] [--own-copy] FILE...\n"
    "Rewrites each file in canonical form: its leading '!' header lines first, then\n"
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
    "A file with bytes after a Ctrl-Z is left alone: mend it by hand first.\n"
    "Exit status: 0 done, 1 a file left alone, 2 a file could not be read or\n"
    "written.\n";

constexpr OptionRule kFixOptions[] = {{"--dry-run", "-n", ""}, {kOwnCopyOption, "", ""}};

// Puts one file in canonical form, or tells what that would change.
void FixOneFile(const std::string& path, bool dry_run, bool own_copy, ToolOutput& output, int& status) {
  LoadedFile file;
  if (!LoadForRewrite(path, false, file, output, status)) return;
  std::string canonical = CanonicalBytes(file.Parts);
  // Comparing whole files means a canonical one gets no write and no .bak, and never reaches the
  // guard, even without --own-copy.
  if (canonical == file.Bytes) {
    output.Out += path + ": already canonical, left as it is\n";
    return;
  }
  std::string changes = Joined(ChangesOf(file));
  // Asked before the dry-run branch, so a file the guard turns down gets no "would change" line
  // either.
  if (!GuardInstalled(path, own_copy, dry_run, output, status)) return;
  if (dry_run) {
    output.Out += path + ": would change: " + changes + "\n";
  } else if (Store(path, file, canonical, output, status)) {
    output.Out += path + ": changed: " + changes + "; the old file is " + path + ".bak\n";
  }
}

int RunFix(const Arguments& args, ToolOutput& output) {
  if (args.Operands.empty()) return UsageError(output, "fix", "fix needs at least one FILE");
  int status = 0;
  for (const std::string& path : args.Operands) {
    // A file that fails does not stop the loop: the operands after it are still handled, with the
    // same status.
    FixOneFile(path, args.Has("--dry-run"), args.Has(kOwnCopyOption), output, status);
  }
  return status;
}

}  // namespace

const Command kFixCommand = {"fix", kFixHelp, {kFixOptions}, RunFix};

}  // namespace kalvo::db
