#include "system/whole_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <utility>

#include "system/files.h"
#include "system/links.h"

namespace kalvo::system {

namespace {

// What the names of a replacement's scratch files hold, before six random characters.
constexpr std::string_view kScratchMark = ".kalvo-db-";

// A name beside path, written as path itself is (no "./" before a bare name).
std::string Beside(const std::string& path, std::string_view name) {
  std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + std::string(name);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileFacts FactsOf(const struct stat& st) {
  return {st.st_uid, st.st_gid, st.st_mode & 07777, static_cast<unsigned long>(st.st_nlink)};
}

// A scratch file that goes again unless it is kept: the new file or the backup on its way.
struct ScratchFile {
  std::string Path;
  int Fd = -1;
  ~ScratchFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Path.empty()) ::unlink(Path.c_str());
  }
  void Keep() { Path.clear(); }
};

// Opens a new scratch file beside path under a name a replacement knows again; 0 or the errno.
int OpenScratch(const std::string& path, ScratchFile& scratch) {
  std::string pattern = path + std::string(kScratchMark) + "XXXXXX";
  int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  scratch.Path = pattern;
  scratch.Fd = fd;
  return 0;
}

int SyncDirectory(const std::string& path) {
  int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error == EINVAL ? 0 : error;  // a file system that cannot sync directories keeps no more
}

// Gives a scratch file the owner and group of owner, unless they are the running user's already.
int GiveOwner(ScratchFile& scratch, const FileFacts& owner) {
  if (owner.Uid == ::geteuid() && owner.Gid == ::getegid()) return 0;
  uid_t uid = ::geteuid() == 0 ? owner.Uid : static_cast<uid_t>(-1);
  return ::fchown(scratch.Fd, uid, owner.Gid) == 0 ? 0 : errno;
}

// Gives a scratch file its mode, fills it with bytes and flushes it to the disk.
int Fill(ScratchFile& scratch, std::string_view bytes, unsigned mode) {
  if (::fchmod(scratch.Fd, mode & 07777) != 0) return errno;
  if (int error = WriteAll(scratch.Fd, bytes); error != 0) return error;
  if (::fsync(scratch.Fd) != 0) return errno;
  int fd = scratch.Fd;
  scratch.Fd = -1;
  return ::close(fd) == 0 ? 0 : errno;
}

// Copies every extended attribute (ACLs among them) from one file to another; 0, or the errno and
// the attribute that could not be copied.
int CopyAttributes(int from, int to, std::string& failed) {
  ssize_t size = ::flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? 0 : errno;
  std::string names(static_cast<std::size_t>(size), '\0');
  size = ::flistxattr(from, names.data(), names.size());
  if (size < 0) return errno;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    const char* name = names.c_str() + at;
    at += std::strlen(name) + 1;
    failed = name;
    ssize_t length = ::fgetxattr(from, name, nullptr, 0);
    if (length < 0) return errno;
    std::string value(static_cast<std::size_t>(length), '\0');
    length = ::fgetxattr(from, name, value.data(), value.size());
    if (length < 0) return errno;
    if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0) return errno;
  }
  failed.clear();
  return 0;
}

double Now() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The scratch files beside path by their names: path's own and its backup's.
std::vector<std::string> ScratchFilesBeside(const std::string& path) {
  std::vector<std::string> found;
  DIR* dir = ::opendir(DirectoryOf(path).c_str());
  if (dir == nullptr) return found;
  std::string own = NameOf(path) + std::string(kScratchMark), backup = NameOf(path) + ".bak" + std::string(kScratchMark);
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    bool ours = (name.substr(0, own.size()) == own && name.size() == own.size() + 6) ||
                (name.substr(0, backup.size()) == backup && name.size() == backup.size() + 6);
    if (!ours || !IsScratchName(name)) continue;
    std::string scratch = Beside(path, name);
    struct stat st;
    if (::lstat(scratch.c_str(), &st) == 0 && S_ISREG(st.st_mode)) found.push_back(scratch);
  }
  ::closedir(dir);
  return found;
}

int ReadOpen(int fd, std::string& bytes, off_t size_hint) {
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(size_hint) + 1);  // no doubling: the file is held whole once
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// Opens a regular file for reading, a FIFO or a device refused before anything is read.
int OpenRegular(const std::string& path, int extra_flags, int& fd, struct stat& st) {
  fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags);
  if (fd < 0) return errno;
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;  // a FIFO or a device is no event file
  if (error != 0) {
    ::close(fd);
    fd = -1;
  }
  return error;
}

// Puts the old bytes of a held file in place of path + ".bak" the same way as the new ones, and on
// the disk before the file they keep is replaced: with the file's owner, group, mode and extended
// attributes (its ACL among them: without it, the mode's group bits, which then stand for the ACL's
// mask, would give the group what only the ACL's named users had). 0 or the errno, and the
// attribute that could not be copied.
int WriteBackup(const HeldFile& file, int source, std::string& attribute) {
  ScratchFile backup;
  std::string backup_path = file.Path + ".bak";
  int error = OpenScratch(backup_path, backup);
  if (error == 0) error = CopyAttributes(source, backup.Fd, attribute);
  if (error == 0) error = GiveOwner(backup, file.Facts);
  if (error == 0) error = Fill(backup, file.Bytes, file.Facts.Mode & 0777);
  if (error == 0 && ::rename(backup.Path.c_str(), backup_path.c_str()) != 0) error = errno;
  if (error != 0) return error;
  backup.Keep();
  return SyncDirectory(file.Path);
}

// A descriptor closed when it goes.
struct OpenFd {
  int Fd = -1;
  ~OpenFd() {
    if (Fd >= 0) ::close(Fd);
  }
};

ReplaceFailure FailedAt(ReplaceStep step, int error) {
  ReplaceFailure failure;
  failure.Error = error;
  failure.Step = step;
  return failure;
}

// A file of /proc, whose size stat does not tell; 0 or the errno.
int ReadWholeProcFile(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = ReadOpen(fd, bytes, 0);
  ::close(fd);
  return error;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& bytes) {
  int fd = -1;
  struct stat st;
  if (int error = OpenRegular(path, 0, fd, st); error != 0) return error;
  int error = ReadOpen(fd, bytes, st.st_size);
  ::close(fd);
  return error;
}

int OpenForReading(const std::string& path, int& fd) {
  struct stat st;
  return OpenRegular(path, 0, fd, st);
}

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

DirectoryLock::~DirectoryLock() { Release(); }

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept
    : dir_(std::exchange(other.dir_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      locked_(std::exchange(other.locked_, false)),
      facts_(std::move(other.facts_)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    Release();
    dir_ = std::exchange(other.dir_, -1);
    fd_ = std::exchange(other.fd_, -1);
    locked_ = std::exchange(other.locked_, false);
    facts_ = std::move(other.facts_);
  }
  return *this;
}

void DirectoryLock::Release() {
  if (fd_ >= 0) {
    // Held, the lock file is the one its name leads to: nobody else removes or makes one meanwhile.
    // Removed before the lock goes, so that the next writer makes a new one; a writer that opened
    // this one while waiting finds it gone once it holds it, and opens the name again.
    if (locked_) ::unlinkat(dir_, std::string(kLockFileName).c_str(), 0);
    ::close(fd_);
  }
  if (dir_ >= 0) ::close(dir_);
  fd_ = dir_ = -1;
  locked_ = false;
}

namespace {

// Who may write in a directory besides its owner: its group's members (with the lock file in that
// group) and everyone else, as its mode says.
unsigned WritersMode(const struct stat& dir, unsigned file_gid) {
  unsigned mode = 0600;
  if ((dir.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP) && file_gid == dir.st_gid) mode |= 0060;
  if ((dir.st_mode & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH)) mode |= 0006;
  return mode;
}

}  // namespace

int DirectoryLock::Open() {
  const std::string name(kLockFileName);
  struct stat dir;
  if (::fstat(dir_, &dir) != 0) return errno;
  for (int tries = 0; tries < 100; ++tries) {
    int fd = ::openat(dir_, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
      fd = ::openat(dir_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                    0600);
      if (fd < 0 && errno == EEXIST) continue;  // another writer made it first: open that one
      if (fd >= 0) {
        // A new lock file gets the directory's group when its members may write there, and the
        // access of the directory's writers, whatever the umask.
        struct stat made;
        if (::fstat(fd, &made) == 0 && (dir.st_mode & S_IWGRP) != 0 && made.st_gid != dir.st_gid) {
          (void)::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
        }
        if (::fstat(fd, &made) != 0 || ::fchmod(fd, WritersMode(dir, made.st_gid)) != 0) {
          int error = errno;
          ::close(fd);
          return error;
        }
      }
    }
    if (fd < 0) {
      int error = errno;
      struct stat there;
      if (::fstatat(dir_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        facts_.Exists = true;
        facts_.IsLink = S_ISLNK(there.st_mode);
        facts_.Uid = there.st_uid;
        facts_.Mode = there.st_mode & 07777;
      }
      return error;
    }
    struct stat st;
    int error = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (error == 0) {
      facts_.Exists = true;
      facts_.Uid = st.st_uid;
      facts_.Mode = st.st_mode & 07777;
      if (!S_ISREG(st.st_mode)) error = EINVAL;
    }
    // Opened by anyone else, a lock file would let who may only read here hold off every writer.
    unsigned allowed = WritersMode(dir, st.st_gid);
    if (error == 0 && (st.st_mode & 0066 & ~allowed) != 0) {
      if (::fchmod(fd, st.st_mode & 0666 & allowed) != 0) error = EPERM;
    }
    if (error != 0) {
      ::close(fd);
      return error;
    }
    fd_ = fd;
    return 0;
  }
  return EAGAIN;
}

// Once the lock is had: whether it is the lock file the name still leads to, and not one that its
// last holder removed while this one waited for it. 0 when it is; EAGAIN to open the name again.
int DirectoryLock::TakeIfStillThere() {
  struct stat held, there;
  if (::fstat(fd_, &held) != 0) return errno;
  if (::fstatat(dir_, std::string(kLockFileName).c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      held.st_dev == there.st_dev && held.st_ino == there.st_ino) {
    locked_ = true;
    return 0;
  }
  ::close(fd_);
  fd_ = -1;
  return EAGAIN;
}

int DirectoryLock::TryLock(const std::string& path) {
  Release();
  facts_ = LockFileFacts();
  std::string dir = DirectoryOf(path);
  facts_.Path = (dir == "/" ? "" : dir) + "/" + std::string(kLockFileName);
  if (dir == ".") facts_.Path = std::string(kLockFileName);
  dir_ = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0) return errno;
  for (;;) {
    if (int error = Open(); error != 0) {
      Release();
      return error;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      int error = errno;
      if (error != EWOULDBLOCK) Release();
      return error;
    }
    if (int error = TakeIfStillThere(); error != EAGAIN) return error;
  }
}

int DirectoryLock::Await(int seconds) {
  double give_up = Now() + seconds;
  for (;;) {
    if (fd_ < 0) {
      if (int error = Open(); error != 0) {
        Release();
        return error;
      }
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      if (int error = TakeIfStillThere(); error != EAGAIN) return error;
      continue;
    }
    int error = errno;
    if (error != EWOULDBLOCK || Now() >= give_up) {
      Release();
      return error;
    }
    struct timespec pause = {0, 20'000'000};
    ::nanosleep(&pause, nullptr);
  }
}

LockHolder DirectoryLock::Holder() const {
  LockHolder holder;
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return holder;
  // The kernel lists every lock with its holder's process and the file's device and inode.
  char inode[64];
  std::snprintf(inode, sizeof inode, " %02x:%02x:%llu ", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string locks;
  if (ReadWholeProcFile("/proc/locks", locks) != 0) return holder;
  for (std::size_t start = 0; start < locks.size();) {
    std::size_t end = locks.find('\n', start);
    if (end == std::string::npos) end = locks.size();
    std::string line = locks.substr(start, end - start);
    start = end + 1;
    std::size_t at = line.find(inode);
    if (line.find("FLOCK") == std::string::npos || at == std::string::npos || line.find("->") != std::string::npos) {
      continue;
    }
    std::size_t pid_end = at, pid_start = line.rfind(' ', pid_end - 1);
    if (pid_start == std::string::npos) continue;
    int pid = std::atoi(line.c_str() + pid_start + 1);
    if (pid <= 0 || pid == ::getpid()) continue;
    holder.Pid = pid;
    std::string status;
    if (ReadWholeProcFile("/proc/" + std::to_string(pid) + "/status", status) == 0) {
      std::size_t uid = status.find("\nUid:");
      if (uid != std::string::npos) {
        holder.Uid = static_cast<unsigned>(std::strtoul(status.c_str() + uid + 5, nullptr, 10));
        holder.UidKnown = true;
      }
    }
    return holder;
  }
  return holder;
}

int FactsOfRegularFile(const std::string& path, FileFacts& facts) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  facts = FactsOf(st);
  return 0;
}

int ReadHeldFile(HeldFile& file) {
  // O_NOFOLLOW: a link put in the file's place since it was looked at is not followed unchecked.
  int fd = -1;
  struct stat st;
  if (int error = OpenRegular(file.Path, O_NOFOLLOW, fd, st); error != 0) return error;
  file.Existed = true;
  file.Facts = FactsOf(st);
  int error = ReadOpen(fd, file.Bytes, st.st_size);
  ::close(fd);
  return error;
}

ReplaceFailure ReplaceHeldFile(const HeldFile& file, std::string_view bytes, bool keep_backup) {
  const std::string& path = file.Path;
  OpenFd source;
  if (file.Existed) {
    source.Fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source.Fd < 0) return FailedAt(ReplaceStep::OpenOld, errno);
  }
  ScratchFile fresh;
  if (int error = OpenScratch(path, fresh); error != 0) return FailedAt(ReplaceStep::Scratch, error);
  if (source.Fd >= 0) {
    std::string attribute;
    if (int error = CopyAttributes(source.Fd, fresh.Fd, attribute); error != 0) {
      ReplaceFailure failure = FailedAt(ReplaceStep::Attribute, error);
      failure.Attribute = attribute;
      return failure;
    }
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  if (file.Existed) {
    if (int error = GiveOwner(fresh, file.Facts); error != 0) return FailedAt(ReplaceStep::Owner, error);
  }
  if (int error = Fill(fresh, bytes, file.Existed ? file.Facts.Mode : (0666 & ~mask)); error != 0) {
    return FailedAt(ReplaceStep::Fill, error);
  }
  if (keep_backup && file.Existed) {
    std::string attribute;
    if (int error = WriteBackup(file, source.Fd, attribute); error != 0) {
      ReplaceFailure failure = FailedAt(ReplaceStep::Backup, error);
      failure.Attribute = attribute;
      return failure;
    }
  }
  if (::rename(fresh.Path.c_str(), path.c_str()) != 0) return FailedAt(ReplaceStep::Rename, errno);
  fresh.Keep();
  if (int error = SyncDirectory(path); error != 0) return FailedAt(ReplaceStep::SyncDirectory, error);
  return {};
}

int ReplaceLinkWithCopy(const std::string& link) {
  LinkEnd end = FollowOwnLinks(link);
  switch (end.Stop) {
    case LinkStop::End: break;
    case LinkStop::OthersLink: return EACCES;
    case LinkStop::TooManyLinks: return ELOOP;
    case LinkStop::Unreadable: return end.Error;
  }
  int fd = -1;
  struct stat st;
  if (int error = OpenRegular(end.Path, 0, fd, st); error != 0) return error;
  std::string bytes;
  int error = ReadOpen(fd, bytes, st.st_size);
  ::close(fd);
  if (error != 0) return error;
  ScratchFile copy;
  if (error = OpenScratch(link, copy); error != 0) return error;
  if (error = Fill(copy, bytes, st.st_mode); error != 0) return error;
  if (::rename(copy.Path.c_str(), link.c_str()) != 0) return errno;  // over the link itself
  copy.Keep();
  return SyncDirectory(link);
}

HeldDirectory::~HeldDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

HeldDirectory::HeldDirectory(HeldDirectory&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

HeldDirectory& HeldDirectory::operator=(HeldDirectory&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int HeldDirectory::Open(const std::string& path, bool make, bool& made) {
  made = false;
  if (make) {
    // Parents first, each left to the kernel's own walk: one that is there already is no error.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
      if (::mkdir(path.substr(0, slash).c_str(), 0777) != 0 && errno != EEXIST) return errno;
    }
    if (::mkdir(path.c_str(), 0777) == 0) {
      made = true;
    } else if (errno != EEXIST) {
      return errno;
    }
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd_ < 0 ? errno : 0;
}

unsigned HeldDirectory::Owner() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? st.st_uid : static_cast<unsigned>(-1);
}

bool HeldDirectory::IsSameAs(const std::string& path) const {
  struct stat held, other;
  return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &other) == 0 && held.st_dev == other.st_dev &&
         held.st_ino == other.st_ino;
}

struct HeldDirectoryAccess {
  static int Fd(const HeldDirectory& dir) { return dir.fd_; }
};

namespace {

// Six letters and digits for a scratch file's name, from the kernel's random bytes; a name that is
// taken already is tried again with others.
std::string RandomSuffix() {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned tries = 0;  // another name on the next try even when no random bytes were had
  unsigned char bytes[6] = {};
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    (void)!::read(fd, bytes, sizeof bytes);
    ::close(fd);
  }
  ++tries;
  std::string suffix;
  for (unsigned char byte : bytes) suffix += kLetters[(byte + tries * 11u + static_cast<unsigned>(::getpid())) % 62u];
  return suffix;
}

// A scratch file in a held directory, made by name, that goes again unless it is kept.
struct ScratchAt {
  int Dir = -1;
  std::string Name;
  int Fd = -1;
  ~ScratchAt() {
    if (Fd >= 0) ::close(Fd);
    if (!Name.empty()) ::unlinkat(Dir, Name.c_str(), 0);
  }
};

int OpenScratchAt(int dir, const std::string& name, ScratchAt& scratch) {
  for (int tries = 0; tries < 100; ++tries) {
    std::string candidate = name + std::string(kScratchMark) + RandomSuffix();
    int fd = ::openat(dir, candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    scratch.Dir = dir;
    scratch.Name = candidate;
    scratch.Fd = fd;
    return 0;
  }
  return EEXIST;
}

}  // namespace

int LookAtName(const HeldDirectory& dir, const std::string& name, NameFacts& facts) {
  facts = NameFacts();
  int fd = HeldDirectoryAccess::Fd(dir);
  struct statx st;
  if (::statx(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  facts.Uid = st.stx_uid;
  facts.Size = static_cast<long long>(st.stx_size);
  facts.Kind = S_ISREG(st.stx_mode)   ? NameKind::File
               : S_ISLNK(st.stx_mode) ? NameKind::Link
               : S_ISDIR(st.stx_mode) ? NameKind::Directory
                                      : NameKind::Other;
  facts.NeverDated = (st.stx_mask & STATX_BTIME) != 0 && st.stx_btime.tv_sec == st.stx_mtime.tv_sec &&
                     st.stx_btime.tv_nsec == st.stx_mtime.tv_nsec;
  if (facts.Kind == NameKind::Link) {
    char to[4096];
    ssize_t n = ::readlinkat(fd, name.c_str(), to, sizeof to - 1);
    if (n > 0) facts.LinkTarget.assign(to, static_cast<std::size_t>(n));
  }
  return 0;
}

int MakeLinkAt(const HeldDirectory& dir, const std::string& name, const std::string& target) {
  return ::symlinkat(target.c_str(), HeldDirectoryAccess::Fd(dir), name.c_str()) == 0 ? 0 : errno;
}

int PutNewFile(const HeldDirectory& dir, const std::string& name, std::string_view bytes, unsigned mode,
               const FileTime* time, bool replace) {
  int fd = HeldDirectoryAccess::Fd(dir);
  ScratchAt scratch;
  if (int error = OpenScratchAt(fd, name, scratch); error != 0) return error;
  if (::fchmod(scratch.Fd, mode & 07777) != 0) return errno;
  if (int error = WriteAll(scratch.Fd, bytes); error != 0) return error;
  if (time != nullptr) {
    if (int error = SetFileTime(scratch.Fd, *time); error != 0) return error;
  }
  if (::fsync(scratch.Fd) != 0) return errno;
  if (replace) {
    if (::renameat(fd, scratch.Name.c_str(), fd, name.c_str()) != 0) return errno;
  } else if (::renameat2(fd, scratch.Name.c_str(), fd, name.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system without the flag: a second name, which never replaces one, then the first goes.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    if (::linkat(fd, scratch.Name.c_str(), fd, name.c_str(), 0) != 0) return errno;
    ::unlinkat(fd, scratch.Name.c_str(), 0);
  }
  scratch.Name.clear();
  return ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
}

int DateEmptyFile(const HeldDirectory& dir, const std::string& name, const FileTime& time) {
  int fd = ::openat(HeldDirectoryAccess::Fd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? EINVAL : errno;
  struct stat st;
  int error = ::fstat(fd, &st) == 0 ? 0 : errno;
  if (error == 0 && (!S_ISREG(st.st_mode) || st.st_size != 0 || st.st_uid != ::geteuid())) error = EINVAL;
  if (error == 0) error = SetFileTime(fd, time);
  ::close(fd);
  return error;
}

int IdentityOf(const std::string& path, FileIdentity& identity) {
  identity = FileIdentity();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
  identity.Exists = true;
  identity.Regular = S_ISREG(st.st_mode);
  identity.Directory = S_ISDIR(st.st_mode);
  identity.Device = st.st_dev;
  identity.Inode = st.st_ino;
  return 0;
}

int WriteToExisting(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  int error = WriteAll(fd, bytes);
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

unsigned NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

int WriteAccess(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

unsigned RunningUser() { return ::geteuid(); }

std::vector<std::string> StaleScratchFiles(const std::string& path) {
  std::string dir = DirectoryOf(path);
  int dir_fd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return {};
  // A replacement under way holds the lock file: its scratch files are not stale. Without a lock
  // file no replacement is under way.
  std::vector<std::string> found;
  int fd = ::openat(dir_fd, std::string(kLockFileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    found = ScratchFilesBeside(path);
  } else if (fd >= 0 && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
    found = ScratchFilesBeside(path);
  }
  if (fd >= 0) ::close(fd);
  ::close(dir_fd);
  return found;
}

std::vector<std::string> RemoveScratchFiles(const std::string& path) {
  std::vector<std::string> removed;
  for (const std::string& scratch : ScratchFilesBeside(path)) {
    if (::unlink(scratch.c_str()) == 0) removed.push_back(scratch);
  }
  return removed;
}

bool IsScratchName(std::string_view name) {
  std::size_t mark = name.rfind(kScratchMark);
  if (mark == std::string_view::npos || name.size() != mark + kScratchMark.size() + 6) return false;
  for (char c : name.substr(mark + kScratchMark.size())) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace kalvo::system
