#pragma once
// The rewrite that fix, add and import share: take a file under the lock and read it whole, change
// its lines, put the new bytes in its place with the old ones kept as FILE.bak.
#include <string>
#include <string_view>
#include <vector>

#include "entries/event_lines.h"
#include "files/file_store.h"
#include "output/tool_output.h"

namespace kalvo::db {

// An event file read for rewriting, held under the lock until it is destroyed: its bytes, and its
// parts unless it cannot be rewritten. The parts point into the bytes.
struct LoadedFile {
  system::HeldFile Held;
  RawFile Raw;                 // without its lines, once they are in Parts
  EventFileParts Parts;
  bool ByteOrderMark = false;  // the file began with one, which the rewrite drops
  int OtherLineEnds = 0;       // lines that end in anything but CR LF
  bool ClosingAtEnd = false;   // the last two lines are the closing lines
};

// The header line of a file that the tool creates.
std::string HeaderFor(const std::string& path);
// Reads a file that is about to be rewritten (with create, a missing one is a new file with its
// header line; a dry run removes no stale scratch files); false after an error has been told and
// status raised.
bool LoadForRewrite(const std::string& path, bool create, bool dry_run, LoadedFile& file, ToolOutput& output,
                    ToolStatus& status);
// Writes a file's new bytes, keeping the old ones as FILE.bak; false after an error has been told.
bool Store(LoadedFile& file, const std::string& bytes, ToolOutput& output, ToolStatus& status);
// The option of every rewriting command that turns a link into the installed database into a
// file of the user's own before the rewrite.
inline constexpr std::string_view kOwnCopyOption = "--own-copy";
// Before a file is rewritten: a link into the installed database (as `init` makes them) is never
// written through; with own_copy it first becomes a file of the user's own, and without it the
// rewrite is refused. A month file of the installed database is rewritten with a warning that a
// reinstall replaces it. With dry_run nothing changes and the same is told as what would be.
// False after a refusal or a failure has been told and status raised.
// The name examined is the one given, the link itself; after the guard the report names the file
// that is (or on a dry run would be) written.
bool GuardInstalled(LoadedFile& file, bool own_copy, bool dry_run, ToolOutput& output, ToolStatus& status);
// What a rewrite into canonical form changes, in words.
std::vector<std::string> ChangesOf(const LoadedFile& file);

}  // namespace kalvo::db
