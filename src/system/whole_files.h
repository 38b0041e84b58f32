#pragma once
// Whole files: read at once, and replaced at once, so that no reader ever sees one half written,
// no two replacing processes interleave and no link that somebody else put there is written
// through. Every step that can fail returns 0 or its errno; the caller words it.
#include <string>
#include <string_view>
#include <vector>

#include "system/files.h"

namespace kalvo::system {

// The whole content of a regular file, links followed; 0 or the errno (EINVAL for a FIFO or a
// device, which is refused unread; EISDIR for a directory).
int ReadWholeFile(const std::string& path, std::string& bytes);
// Opens a regular file for reading by ReadWholeFile's rules; 0 and fd, or the errno.
int OpenForReading(const std::string& path, int& fd);

// The directory a path lies in: "." for a bare name, "/" at the root.
std::string DirectoryOf(const std::string& path);

// The name of the lock file in a directory whose files are being replaced.
inline constexpr std::string_view kLockFileName = ".kalvo-db.lock";

// Who holds a lock, where that can be told (the kernel's list of locks and the holder's process
// can be read): 0 for each that cannot.
struct LockHolder {
  int Pid = 0;
  unsigned Uid = 0;
  bool UidKnown = false;
};

// What a lock file is that no lock was taken on.
struct LockFileFacts {
  std::string Path;
  bool Exists = false;
  bool IsLink = false;  // a symbolic link put in its place
  unsigned Uid = 0, Mode = 0;
};

// The exclusive lock of the directory of a file being replaced, from before the file is read to
// after the rename: a lock file there, .kalvo-db.lock, and not the file, as the rename puts a new
// inode in the file's place and a file still to be made has none. Only those who may write in the
// directory may open the lock file (it is made with the directory's writers' access, 0600 in a
// directory of one user's), so that nobody who may only read there can hold off its writers.
// Released, and the lock file removed, when destroyed.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(DirectoryLock&& other) noexcept;
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  // Takes the lock of path's directory without waiting: 0; EWOULDBLOCK while another process holds
  // it (then Await may wait for it, and Holder tells who holds it); EACCES when the running user may
  // not open or make the lock file; EPERM for a lock file that others than the directory's writers
  // may open and whose mode the running user cannot mend; ELOOP for a link in its place; EINVAL for
  // anything else but a regular file there; or the errno of the step that failed. Facts tells
  // about the lock file after a failure.
  int TryLock(const std::string& path);
  // Waits up to seconds for the lock that TryLock found held: 0; EWOULDBLOCK when the time ran
  // out; or the errno as TryLock gives it.
  int Await(int seconds);
  // Who holds the lock that TryLock found held, where that can be told.
  LockHolder Holder() const;
  // The lock file after a failure to take the lock.
  const LockFileFacts& Facts() const { return facts_; }
  // Whether the lock is held.
  bool Held() const { return locked_; }

 private:
  int Open();
  int TakeIfStillThere();
  void Release();
  int dir_ = -1;         // the directory, held open
  int fd_ = -1;          // the lock file
  bool locked_ = false;  // the lock is held on it
  LockFileFacts facts_;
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
  DirectoryLock Lock;      // of Path's directory
  DirectoryLock NameLock;  // with Given a link into another directory: Given's, where a copy of the
                           // file of the user's own takes the link's place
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
  Backup,         // the old bytes put in place of Path + ".bak" first, the same way, with the
                  // file's owner, group, mode and extended attributes
  Rename,         // the new file renamed over the old one
  SyncDirectory,  // the directory flushed to the disk after the rename: the new file is in place
};
// How a replacement went: Error 0, or the errno and the step that failed.
struct ReplaceFailure {
  int Error = 0;
  ReplaceStep Step = ReplaceStep::None;
  std::string Attribute;  // with ReplaceStep::Attribute, or Backup when that was its step: the one
                          // that could not be copied
};
// Puts bytes in place of a held file (or creates it): a new file in the same directory, with the
// old one's owner, group, mode and extended attributes (a new file: the umask's mode), flushed to
// the disk and renamed over the old one; with keep_backup the old bytes go to Path + ".bak" the same
// way first, and the backup gets the same owner, group, mode and extended attributes. Up to the rename a failure leaves the file as it was.
ReplaceFailure ReplaceHeldFile(const HeldFile& file, std::string_view bytes, bool keep_backup);
// Replaces a link by a copy of the file at the end of its own links (FollowOwnLinks), renamed over
// the link itself, never written through it; the copy has the file's mode and is the running
// user's. 0 or the errno; then the link is as it was.
int ReplaceLinkWithCopy(const std::string& link);

// A directory held open by its descriptor, in which names are looked at and files are made by
// name: its path is never resolved again, so that a link put on it meanwhile leads nowhere.
class HeldDirectory {
 public:
  HeldDirectory() = default;
  ~HeldDirectory();
  HeldDirectory(HeldDirectory&& other) noexcept;
  HeldDirectory& operator=(HeldDirectory&& other) noexcept;
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  // Opens the directory at path (links followed by the kernel: the caller holds the path to the
  // rule of links first); with make, it and its missing parents are made first (0777 less the
  // umask), and made tells whether path itself was. 0 or the errno.
  int Open(const std::string& path, bool make, bool& made);
  // The directory's owner, and whether it is the same directory as the one at path.
  unsigned Owner() const;
  bool IsSameAs(const std::string& path) const;

 private:
  friend struct HeldDirectoryAccess;
  int fd_ = -1;
};

// What stands at a name in a held directory, a link not followed.
enum class NameKind { None, File, Link, Directory, Other };
struct NameFacts {
  NameKind Kind = NameKind::None;
  unsigned Uid = 0;
  long long Size = 0;
  // A file whose modification time is still the moment it was made, as the file system tells
  // (false where it does not): a marker that nobody ever dated.
  bool NeverDated = false;
  std::string LinkTarget;  // with Link
};
// Looks at a name; 0 (Kind None when nothing is there) or the errno.
int LookAtName(const HeldDirectory& dir, const std::string& name, NameFacts& facts);
// Makes a symbolic link at a name that is free; 0, EEXIST when it is taken, or the errno.
int MakeLinkAt(const HeldDirectory& dir, const std::string& name, const std::string& target);
// Puts a new file at a name: a scratch file beside it (made with O_EXCL, never through a link),
// given its bytes, its mode and, when time is given, its modification time, all on its
// descriptor, flushed to the disk and renamed into place: over what stands at the name only with
// replace, else EEXIST when the name is taken. A run killed on the way leaves at most the scratch
// file, which RemoveScratchFiles knows. 0 or the errno.
int PutNewFile(const HeldDirectory& dir, const std::string& name, std::string_view bytes, unsigned mode,
               const FileTime* time, bool replace);
// Dates an empty regular file of the running user's at a name, by its descriptor (a link there is
// not followed): 0; EINVAL when the name is no such file; or the errno.
int DateEmptyFile(const HeldDirectory& dir, const std::string& name, const FileTime& time);

// What a name leads to, links followed: whether it is there, what it is and which file it is.
struct FileIdentity {
  bool Exists = false;
  bool Regular = false, Directory = false;
  unsigned long long Device = 0, Inode = 0;
  bool operator==(const FileIdentity& other) const {
    return Exists && other.Exists && Device == other.Device && Inode == other.Inode;
  }
};
// 0 (Exists false when nothing is there) or the errno of looking.
int IdentityOf(const std::string& path, FileIdentity& identity);
// Writes bytes to a file that is there and is no regular file (a device such as /dev/null, a FIFO),
// as it stands: nothing is made, cut or renamed. 0 or the errno.
int WriteToExisting(const std::string& path, std::string_view bytes);

// The mode of a new file: 0666 less the umask.
unsigned NewFileMode();
// Whether the running user may write the file by its permissions: 0, EACCES, or the errno of asking.
int WriteAccess(const std::string& path);
// The running user, as the kernel checks permissions for it.
unsigned RunningUser();

// The scratch files beside a file that an interrupted replacement left: its own and its backup's,
// found while no replacement holds the directory's lock; empty while one does, and for a user who
// may not open the lock file, who cannot tell.
std::vector<std::string> StaleScratchFiles(const std::string& path);
// Removes the scratch files beside a file, under the lock its replacement holds; those removed.
std::vector<std::string> RemoveScratchFiles(const std::string& path);
// Whether a name is one of the scratch files of a replacement.
bool IsScratchName(std::string_view name);

}  // namespace kalvo::system
