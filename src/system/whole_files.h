#pragma once
// Whole files: read at once, and replaced at once, so that no reader ever sees one half written,
// no two replacing processes interleave and no link that somebody else put there is written
// through. Every step that can fail returns 0 or its errno; the caller words it.
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::system {

// The whole content of a regular file, links followed; 0 or the errno (EINVAL for a FIFO or a
// device, which is refused unread; EISDIR for a directory).
int ReadWholeFile(const std::string& path, std::string& bytes);
// Opens a regular file for reading by ReadWholeFile's rules; 0 and fd, or the errno.
int OpenForReading(const std::string& path, int& fd);

// The directory a path lies in: "." for a bare name, "/" at the root.
std::string DirectoryOf(const std::string& path);

// The exclusive lock on the directory of a file being replaced, from before the file is read to
// after the rename: the directory and not the file, as the rename puts a new inode in the file's
// place and a file still to be made has none. Released when destroyed.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // Takes the lock of path's directory without waiting: 0; EWOULDBLOCK while another process holds
  // it (then Await may wait for it); or the errno of opening or locking the directory.
  int TryLock(const std::string& path);
  // Waits up to seconds for the lock that TryLock found held: 0; EWOULDBLOCK when the time ran
  // out; or the errno.
  int Await(int seconds);

 private:
  int fd_ = -1;
};

// What a file was before it is replaced, kept on the new one.
struct FileFacts {
  unsigned Uid = 0, Gid = 0, Mode = 0;  // Mode: the permission bits, 07777
  unsigned long Links = 1;
};
// The facts of a name that is a regular file itself, not a link to one; 0, or EINVAL for anything
// else, or the errno of looking.
int FactsOfRegularFile(const std::string& path, FileFacts& facts);

// A file taken for replacing: what it was when read, under its directory's lock, which it holds
// until it is destroyed.
struct HeldFile {
  std::string Given;   // the name given
  std::string Path;    // the file itself: the end of the running user's own links from Given
  bool Existed = false;
  std::string Bytes;   // its content, as read under the lock
  FileFacts Facts;
  DirectoryLock Lock;
};
// Reads the held file at Path, a link put in its place meanwhile not followed: Existed, Bytes and
// Facts; 0 or the errno (ENOENT: there is none yet).
int ReadHeldFile(HeldFile& file);

// The step of a replacement that failed.
enum class ReplaceStep {
  None,
  OpenOld,        // opening the old file, whose extended attributes the new one gets
  Scratch,        // making the new file beside it
  Attribute,      // copying one extended attribute (ReplaceFailure::Attribute) to the new file
  Owner,          // giving the new file the old one's owner and group
  Fill,           // the new file's mode, its bytes, their flush to the disk
  Backup,         // the old bytes put in place of Path + ".bak" first, the same way
  Rename,         // the new file renamed over the old one
  SyncDirectory,  // the directory flushed to the disk after the rename: the new file is in place
};
// How a replacement went: Error 0, or the errno and the step that failed.
struct ReplaceFailure {
  int Error = 0;
  ReplaceStep Step = ReplaceStep::None;
  std::string Attribute;  // with ReplaceStep::Attribute: the one that could not be copied
};
// Puts bytes in place of a held file (or creates it): a new file in the same directory, with the
// old one's owner, group, mode and extended attributes (a new file: the umask's mode), flushed to
// the disk and renamed over the old one; with keep_backup the old bytes go to Path + ".bak" the same
// way first. Up to the rename a failure leaves the file as it was.
ReplaceFailure ReplaceHeldFile(const HeldFile& file, std::string_view bytes, bool keep_backup);
// Replaces a link by a copy of the file at the end of its own links (FollowOwnLinks), renamed over
// the link itself, never written through it; the copy has the file's mode and is the running
// user's. 0 or the errno; then the link is as it was.
int ReplaceLinkWithCopy(const std::string& link);

// Whether the running user may write the file by its permissions: 0, EACCES, or the errno of asking.
int WriteAccess(const std::string& path);
// The running user, as the kernel checks permissions for it.
unsigned RunningUser();

// The scratch files beside a file that an interrupted replacement left: its own and its backup's,
// found while no replacement holds the directory's lock; empty while one does.
std::vector<std::string> StaleScratchFiles(const std::string& path);
// Removes the scratch files beside a file, under the lock its replacement holds; those removed.
std::vector<std::string> RemoveScratchFiles(const std::string& path);
// Whether a name is one of the scratch files of a replacement.
bool IsScratchName(std::string_view name);

}  // namespace kalvo::system
