#pragma once
// The tool's files: whole reads, and replacing a file so that it is never seen half written, never
// by two kalvo-db runs at once, and never through a link that somebody else put there.
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// The whole content of a regular file; 0 or the errno.
int ReadWholeFile(const std::string& path, std::string& bytes);
// Opens a regular file for reading (a FIFO or a device is refused unread); 0 and fd, or the errno.
int OpenForReading(const std::string& path, int& fd);

// What a file was before its rewrite, kept on the new one.
struct FileFacts {
  unsigned Uid = 0, Gid = 0, Mode = 0;
  unsigned long Links = 1;
};

// A file taken for rewriting: read under an exclusive lock that lasts until it is destroyed.
struct HeldFile {
  HeldFile() = default;
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  std::string Given;     // the name the user gave
  std::string Path;      // the file itself: the end of the user's own link, or the name given
  bool Existed = false;
  std::string Bytes;     // its content as read under the lock
  FileFacts Facts;
  int LockFd = -1;       // the lock, on the file's directory
};

// How a file is taken.
struct TakeOptions {
  bool Create = false;        // a missing file is no error: it is made by the rewrite
  bool RemoveStale = true;    // remove the scratch files an interrupted rewrite left (not on a dry run)
};

// Follows the user's own links (refusing another user's), waits for the lock and reads the file.
// false after the reason has been appended to err; notes gets what was tidied up on the way.
bool TakeForRewrite(const std::string& given, const TakeOptions& options, HeldFile& file, std::string& err,
                    std::string& notes);
// After the name given has become a file of its own where it was a link (a copy put over the link):
// the held file is that file from now on, under its own directory's lock, its bytes the same. A
// no-op while the name still leads where it did. false after the reason has been appended to err.
bool FollowOwnCopy(HeldFile& file, std::string& err);
// Puts bytes in place of a held file (or creates it) through a new file in the same directory that
// is renamed over the old one, owner, group, mode and extended attributes kept; with keep_backup,
// the old bytes go to Path + ".bak" the same way first. false after the reason has been appended to
// err, and then the file is as it was.
bool ReplaceHeld(HeldFile& file, std::string_view bytes, bool keep_backup, std::string& err);

// The scratch files beside a file that an interrupted rewrite left; empty while a rewrite runs.
std::vector<std::string> StaleScratchFiles(const std::string& path);
// Whether a name is one of the tool's scratch files.
bool IsScratchName(std::string_view name);

// Lets a write to a closed pipe fail with EPIPE instead of ending the process.
void IgnoreBrokenPipe();

}  // namespace kalvo::db
