#include "system/whole_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
// the disk before the file they keep is replaced; 0 or the errno.
int WriteBackup(const HeldFile& file) {
  ScratchFile backup;
  std::string backup_path = file.Path + ".bak";
  int error = OpenScratch(backup_path, backup);
  if (error == 0) error = GiveOwner(backup, file.Facts);
  if (error == 0) error = Fill(backup, file.Bytes, file.Facts.Mode & 0777);
  if (error == 0 && ::rename(backup.Path.c_str(), backup_path.c_str()) != 0) error = errno;
  if (error != 0) return error;
  backup.Keep();
  return SyncDirectory(file.Path);
}

ReplaceFailure FailedAt(ReplaceStep step, int error) {
  ReplaceFailure failure;
  failure.Error = error;
  failure.Step = step;
  return failure;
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

DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

DirectoryLock::DirectoryLock(DirectoryLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int DirectoryLock::TryLock(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return errno;
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return 0;
  int error = errno;
  if (error != EWOULDBLOCK) {
    ::close(fd_);
    fd_ = -1;
  }
  return error;
}

int DirectoryLock::Await(int seconds) {
  double give_up = Now() + seconds;
  int result;
  while ((result = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK && Now() < give_up) {
    struct timespec pause = {0, 20'000'000};
    ::nanosleep(&pause, nullptr);
  }
  if (result == 0) return 0;
  int error = errno;
  ::close(fd_);
  fd_ = -1;
  return error;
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
  int source = -1;
  if (file.Existed) {
    source = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source < 0) return FailedAt(ReplaceStep::OpenOld, errno);
  }
  ScratchFile fresh;
  if (int error = OpenScratch(path, fresh); error != 0) {
    if (source >= 0) ::close(source);
    return FailedAt(ReplaceStep::Scratch, error);
  }
  if (source >= 0) {
    std::string attribute;
    int error = CopyAttributes(source, fresh.Fd, attribute);
    ::close(source);
    if (error != 0) {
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
    if (int error = WriteBackup(file); error != 0) return FailedAt(ReplaceStep::Backup, error);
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

int WriteAccess(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

unsigned RunningUser() { return ::geteuid(); }

std::vector<std::string> StaleScratchFiles(const std::string& path) {
  int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  // A replacement under way holds the lock: its scratch files are not stale.
  std::vector<std::string> found;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) found = ScratchFilesBeside(path);
  ::close(fd);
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
