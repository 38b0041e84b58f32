#include "file_store.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tool_output.h"
#include "system/files.h"
#include "system/links.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kScratchMark = ".kalvo-db-";
constexpr int kDefaultLockWaitSeconds = 30;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside path, written as path itself is (no "./" before a bare name).
std::string Beside(const std::string& path, std::string_view name) {
  std::size_t slash = path.rfind('/');
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + std::string(name);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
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

// Opens a new scratch file beside path under a name the tool knows again; 0 or the errno.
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

// Fills a scratch file with bytes, gives it mode, owner and group, and flushes it to the disk.
int FillScratch(ScratchFile& scratch, std::string_view bytes, unsigned mode, const FileFacts* owner) {
  if (owner != nullptr && (owner->Uid != ::geteuid() || owner->Gid != ::getegid())) {
    uid_t uid = ::geteuid() == 0 ? owner->Uid : static_cast<uid_t>(-1);
    if (::fchown(scratch.Fd, uid, owner->Gid) != 0) return errno;
  }
  if (::fchmod(scratch.Fd, mode & 07777) != 0) return errno;
  if (int error = system::WriteAll(scratch.Fd, bytes); error != 0) return error;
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

// The file a name stands for by the one rule of links (system/links); a name that cannot be looked
// at is the read's to report.
bool FollowOwnLinks(const std::string& given, std::string& real, std::string& err) {
  system::LinkEnd end = system::FollowOwnLinks(given);
  switch (end.Stop) {
    case system::LinkStop::End:
    case system::LinkStop::Unreadable:
      real = end.Path;
      return true;
    case system::LinkStop::OthersLink:
      err += "kalvo-db: " + end.Path + " is a symbolic link to " + end.Target + " that another user (uid " +
             std::to_string(end.Owner) +
             ") made; kalvo-db follows only your own links and root's: nothing was read or changed\n";
      return false;
    case system::LinkStop::TooManyLinks: break;
  }
  err += "kalvo-db: cannot read " + given + ": " + ErrorText(ELOOP) + "\n";
  return false;
}

int LockWaitSeconds() {
  const char* value = std::getenv("KALVO_DB_LOCK_WAIT");
  if (value == nullptr || *value == '\0') return kDefaultLockWaitSeconds;
  return std::atoi(value);
}

double Now() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Takes the lock of the directory that holds path; every rewriting kalvo-db takes it from its read
// to its rename. The directory, not the file: the file's inode is replaced by the rename, and a
// file that does not exist yet has none to lock.
bool LockDirectoryOf(const std::string& path, int& lock_fd, std::string& err) {
  std::string dir = DirectoryOf(path);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    err += "kalvo-db: cannot lock " + path + " (its directory " + dir + "): " + ErrorText(errno) + "\n";
    return false;
  }
  int result = ::flock(fd, LOCK_EX | LOCK_NB);
  if (result != 0 && errno == EWOULDBLOCK) {
    int wait = LockWaitSeconds();
    (void)system::WriteAll(2, "kalvo-db: waiting for another kalvo-db that is rewriting a file in " + dir + "\n");
    double give_up = Now() + wait;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK && Now() < give_up) {
      struct timespec pause = {0, 20'000'000};
      ::nanosleep(&pause, nullptr);
    }
    if (result != 0 && errno == EWOULDBLOCK) {
      err += "kalvo-db: gave up after " + std::to_string(wait) + " seconds waiting for another kalvo-db in " + dir +
             "; " + path + " is as it was\n";
      ::close(fd);
      return false;
    }
  }
  if (result != 0) {
    err += "kalvo-db: cannot lock " + path + " (its directory " + dir + "): " + ErrorText(errno) + "\n";
    ::close(fd);
    return false;
  }
  lock_fd = fd;
  return true;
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

// Why a file may not be replaced by a new one, empty when it may.
std::string RefusalFor(const HeldFile& file) {
  const FileFacts& facts = file.Facts;
  const std::string& path = file.Path;
  if ((facts.Mode & 0222) == 0) {
    return path + " is read-only (mode " + Octal(facts.Mode) +
           ", no write bit): the program treats such a file as read-only and so does kalvo-db, for root too; "
           "give it a write bit (chmod u+w) to change it";
  }
  if (::geteuid() != 0 && facts.Uid != ::geteuid()) {
    return path + " belongs to another user (uid " + std::to_string(facts.Uid) +
           "): the new file would be yours, and its owner might no longer read it; ask its owner (or root) "
           "to run this";
  }
  if (facts.Links > 1) {
    return path + " has " + std::to_string(facts.Links) +
           " hard links: a new file would leave the other names with the old entries; give it a file of its "
           "own first (cp " + path + " " + path + ".new && mv " + path + ".new " + path + ")";
  }
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES) {
    return "you may not write " + path + " (mode " + Octal(facts.Mode) + ")";
  }
  return "";
}

// Puts the old bytes of a held file in place of path + ".bak" the same way as the new ones, and on
// the disk before the file they keep is replaced; 0 or the errno.
int WriteBackup(const HeldFile& file) {
  ScratchFile backup;
  std::string backup_path = file.Path + ".bak";
  int error = OpenScratch(backup_path, backup);
  if (error == 0) error = FillScratch(backup, file.Bytes, file.Facts.Mode & 0777, &file.Facts);
  if (error == 0 && ::rename(backup.Path.c_str(), backup_path.c_str()) != 0) error = errno;
  if (error != 0) return error;
  backup.Keep();
  return SyncDirectory(file.Path);
}

}  // namespace

HeldFile::~HeldFile() {
  if (LockFd >= 0) ::close(LockFd);
}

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

bool TakeForRewrite(const std::string& given, const TakeOptions& options, HeldFile& file, std::string& err,
                    std::string& notes) {
  file.Given = given;
  if (!FollowOwnLinks(given, file.Path, err)) return false;
  if (!LockDirectoryOf(file.Path, file.LockFd, err)) return false;
  if (options.RemoveStale) {
    for (const std::string& scratch : ScratchFilesBeside(file.Path)) {
      if (::unlink(scratch.c_str()) == 0) {
        notes += file.Path + ": removed " + scratch + ", a scratch file that an interrupted rewrite left\n";
      }
    }
  }
  // O_NOFOLLOW: a link put in the file's place since it was looked at is not followed unchecked.
  int fd = -1;
  struct stat st;
  int error = OpenRegular(file.Path, O_NOFOLLOW, fd, st);
  if (error == ENOENT && options.Create) return true;
  if (error != 0) {
    err += "kalvo-db: cannot read " + file.Path + ": " + ErrorText(error) + "\n";
    return false;
  }
  file.Existed = true;
  file.Facts = {st.st_uid, st.st_gid, st.st_mode & 07777, static_cast<unsigned long>(st.st_nlink)};
  error = ReadOpen(fd, file.Bytes, st.st_size);
  ::close(fd);
  if (error != 0) {
    err += "kalvo-db: cannot read " + file.Path + ": " + ErrorText(error) + "\n";
    return false;
  }
  return true;
}

bool FollowOwnCopy(HeldFile& file, std::string& err) {
  struct stat st;
  if (file.Path == file.Given || ::lstat(file.Given.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  int lock_fd = -1;
  if (DirectoryOf(file.Given) != DirectoryOf(file.Path)) {
    if (!LockDirectoryOf(file.Given, lock_fd, err)) return false;
    ::close(file.LockFd);
    file.LockFd = lock_fd;
  }
  file.Path = file.Given;
  file.Facts = {st.st_uid, st.st_gid, st.st_mode & 07777, static_cast<unsigned long>(st.st_nlink)};
  return true;
}

bool ReplaceHeld(HeldFile& file, std::string_view bytes, bool keep_backup, std::string& err) {
  const std::string& path = file.Path;
  auto failed = [&](int error) {
    err += "kalvo-db: cannot write " + path + ": " + ErrorText(error) + "; the file is as it was\n";
    return false;
  };
  int source = -1;
  if (file.Existed) {
    if (std::string refusal = RefusalFor(file); !refusal.empty()) {
      err += "kalvo-db: " + refusal + "; the file is as it was\n";
      return false;
    }
    source = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source < 0) return failed(errno);
  }
  ScratchFile fresh;
  if (int error = OpenScratch(path, fresh); error != 0) {
    if (source >= 0) ::close(source);
    return failed(error);
  }
  if (source >= 0) {
    std::string attribute;
    int error = CopyAttributes(source, fresh.Fd, attribute);
    ::close(source);
    if (error != 0) {
      err += "kalvo-db: cannot keep the extended attribute " + attribute + " of " + path + " on a new file: " +
             ErrorText(error) + "; the file is as it was\n";
      return false;
    }
  }
  mode_t mask = ::umask(0);
  ::umask(mask);
  unsigned mode = file.Existed ? file.Facts.Mode : (0666 & ~mask);
  if (int error = FillScratch(fresh, bytes, mode, file.Existed ? &file.Facts : nullptr); error != 0) {
    if (error == EPERM) {
      err += "kalvo-db: cannot give a new " + path + " its group (gid " + std::to_string(file.Facts.Gid) +
             "), which you are not in; the file is as it was\n";
      return false;
    }
    return failed(error);
  }
  if (keep_backup && file.Existed) {
    if (int error = WriteBackup(file); error != 0) return failed(error);
  }
  if (::rename(fresh.Path.c_str(), path.c_str()) != 0) return failed(errno);
  fresh.Keep();
  if (int error = SyncDirectory(path); error != 0) {
    err += "kalvo-db: " + path + " is written, but its directory could not be flushed to the disk: " +
           ErrorText(error) + "\n";
    return false;
  }
  return true;
}

std::vector<std::string> StaleScratchFiles(const std::string& path) {
  int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  // A rewrite under way holds the lock: its scratch files are not stale.
  std::vector<std::string> found;
  if (::flock(fd, LOCK_SH | LOCK_NB) == 0) found = ScratchFilesBeside(path);
  ::close(fd);
  return found;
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


void IgnoreBrokenPipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace kalvo::db
