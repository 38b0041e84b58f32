#pragma once
// The tool's words for its files: taking a file for a rewrite and replacing it (system/whole_files),
// with what kalvo-db says when a step fails or refuses.
#include <string>
#include <string_view>

#include "system/whole_files.h"

namespace kalvo::db {

// How a file is taken.
struct TakeOptions {
  bool Create = false;        // a missing file is no error: it is made by the rewrite
  bool DryRun = false;        // only read: the directory is not locked (its lock file, made and
                              // removed, would change it) and no stale scratch file is removed
};

// The file a name stands for by the one rule of links (system/links): false after the refusal of
// another user's link, or of too many, has been appended to err; a name that cannot be looked at
// is the read's to report.
bool FollowOwnLinks(const std::string& given, std::string& real, std::string& err);
// Takes the lock of the directory that holds path, which every writing kalvo-db takes (waiting up
// to KALVO_DB_LOCK_WAIT seconds, and saying so and who holds it); false after the reason has been
// appended to err.
bool LockDirectory(const std::string& path, system::DirectoryLock& lock, std::string& err);
// Follows the user's own links (refusing another user's), waits for the lock (not on a dry run),
// removes the scratch files an interrupted rewrite left, and reads the file.
// false after the reason has been appended to err; notes gets what was tidied up on the way.
bool TakeForRewrite(const std::string& given, const TakeOptions& options, system::HeldFile& file,
                    std::string& err, std::string& notes);
// After the name given has become a file of its own where it was a link (a copy put over the link):
// the held file is that file from now on, under its own directory's lock, its bytes the same. A
// no-op while the name still leads where it did. false after the reason has been appended to err.
bool FollowOwnCopy(system::HeldFile& file, std::string& err);
// Puts bytes in place of a held file (or creates it) through a new file in the same directory that
// is renamed over the old one, owner, group, mode and extended attributes kept; with keep_backup,
// the old bytes go to Path + ".bak" the same way first. A file the program treats as read-only,
// another user's file and a file of several hard links are refused. false after the reason has
// been appended to err, and then the file is as it was.
bool ReplaceHeld(system::HeldFile& file, std::string_view bytes, bool keep_backup, std::string& err);

}  // namespace kalvo::db
