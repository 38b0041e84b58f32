#pragma once
// The rewrite that fix, add and import share: read a file whole, change its lines, put the new
// bytes in its place with the old ones kept as FILE.bak.
#include <string>
#include <string_view>
#include <vector>

#include "event_lines.h"
#include "tool.h"

namespace kalvo::db {

// An event file read for rewriting: its bytes, and its parts unless it cannot be rewritten.
struct LoadedFile {
  bool Existed = false;
  std::string Bytes;
  RawFile Raw;
  EventFileParts Parts;
};

// The header line of a file that the tool creates.
std::string HeaderFor(const std::string& path);
// Reads a file that is about to be rewritten (with create, a missing one is a new file with its
// header line); false after an error has been told and status raised.
bool LoadForRewrite(const std::string& path, bool create, LoadedFile& file, ToolOutput& output, int& status);
// Writes a file's new bytes, keeping the old ones as FILE.bak; false after an error has been told.
bool Store(const std::string& path, const LoadedFile& file, const std::string& bytes, ToolOutput& output,
           int& status);
// The option of every rewriting command that turns a link into the installed database into a
// file of the user's own before the rewrite.
inline constexpr std::string_view kOwnCopyOption = "--own-copy";
// Before a file is rewritten: a link into the installed database (as `init` makes them) is never
// written through; with own_copy it first becomes a file of the user's own, and without it the
// rewrite is refused. A month file of the installed database is rewritten with a warning that a
// reinstall replaces it. With dry_run nothing changes and the same is told as what would be.
// False after a refusal or a failure has been told and status raised.
bool GuardInstalled(const std::string& path, bool own_copy, bool dry_run, ToolOutput& output, int& status);
// What a rewrite into canonical form changes, in words.
std::vector<std::string> ChangesOf(const LoadedFile& file);

}  // namespace kalvo::db
