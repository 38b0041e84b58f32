#include "files/file_store.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "output/tool_output.h"
#include "system/files.h"
#include "system/links.h"

namespace kalvo::db {

namespace {

constexpr int kDefaultLockWaitSeconds = 30;

std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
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

// Takes the lock of the directory that holds path, which every rewriting kalvo-db takes from its
// read to its rename, and says so while it waits for another.
bool LockDirectoryOf(const std::string& path, system::DirectoryLock& lock, std::string& err) {
  std::string dir = system::DirectoryOf(path);
  int error = lock.TryLock(path);
  if (error == EWOULDBLOCK) {
    int wait = LockWaitSeconds();
    (void)system::WriteAll(2, "kalvo-db: waiting for another kalvo-db that is rewriting a file in " + dir + "\n");
    error = lock.Await(wait);
    if (error == EWOULDBLOCK) {
      err += "kalvo-db: gave up after " + std::to_string(wait) + " seconds waiting for another kalvo-db in " + dir +
             "; " + path + " is as it was\n";
      return false;
    }
  }
  if (error != 0) {
    err += "kalvo-db: cannot lock " + path + " (its directory " + dir + "): " + ErrorText(error) + "\n";
    return false;
  }
  return true;
}

// Why a file may not be replaced by a new one, empty when it may.
std::string RefusalFor(const system::HeldFile& file) {
  const system::FileFacts& facts = file.Facts;
  const std::string& path = file.Path;
  if ((facts.Mode & 0222) == 0) {
    return path + " is read-only (mode " + Octal(facts.Mode) +
           ", no write bit): the program treats such a file as read-only and so does kalvo-db, for root too; "
           "give it a write bit (chmod u+w) to change it";
  }
  if (system::RunningUser() != 0 && facts.Uid != system::RunningUser()) {
    return path + " belongs to another user (uid " + std::to_string(facts.Uid) +
           "): the new file would be yours, and its owner might no longer read it; ask its owner (or root) "
           "to run this";
  }
  if (facts.Links > 1) {
    return path + " has " + std::to_string(facts.Links) +
           " hard links: a new file would leave the other names with the old entries; give it a file of its "
           "own first (cp " + path + " " + path + ".new && mv " + path + ".new " + path + ")";
  }
  if (system::WriteAccess(path) == EACCES) return "you may not write " + path + " (mode " + Octal(facts.Mode) + ")";
  return "";
}

}  // namespace

bool TakeForRewrite(const std::string& given, const TakeOptions& options, system::HeldFile& file,
                    std::string& err, std::string& notes) {
  file.Given = given;
  if (!FollowOwnLinks(given, file.Path, err)) return false;
  if (!LockDirectoryOf(file.Path, file.Lock, err)) return false;
  if (options.RemoveStale) {
    for (const std::string& scratch : system::RemoveScratchFiles(file.Path)) {
      notes += file.Path + ": removed " + scratch + ", a scratch file that an interrupted rewrite left\n";
    }
  }
  int error = system::ReadHeldFile(file);
  if (error == ENOENT && options.Create) return true;
  if (error != 0) {
    err += "kalvo-db: cannot read " + file.Path + ": " + ErrorText(error) + "\n";
    return false;
  }
  return true;
}

bool FollowOwnCopy(system::HeldFile& file, std::string& err) {
  system::FileFacts facts;
  if (file.Path == file.Given || system::FactsOfRegularFile(file.Given, facts) != 0) return true;
  if (system::DirectoryOf(file.Given) != system::DirectoryOf(file.Path)) {
    system::DirectoryLock lock;
    if (!LockDirectoryOf(file.Given, lock, err)) return false;
    file.Lock = std::move(lock);
  }
  file.Path = file.Given;
  file.Facts = facts;
  return true;
}

bool ReplaceHeld(system::HeldFile& file, std::string_view bytes, bool keep_backup, std::string& err) {
  const std::string& path = file.Path;
  if (file.Existed) {
    if (std::string refusal = RefusalFor(file); !refusal.empty()) {
      err += "kalvo-db: " + refusal + "; the file is as it was\n";
      return false;
    }
  }
  system::ReplaceFailure failure = system::ReplaceHeldFile(file, bytes, keep_backup);
  switch (failure.Step) {
    case system::ReplaceStep::None: return true;
    case system::ReplaceStep::Attribute:
      err += "kalvo-db: cannot keep the extended attribute " + failure.Attribute + " of " + path + " on a new file: " +
             ErrorText(failure.Error) + "; the file is as it was\n";
      return false;
    case system::ReplaceStep::Owner:
    case system::ReplaceStep::Fill:
      if (failure.Error != EPERM) break;
      err += "kalvo-db: cannot give a new " + path + " its group (gid " + std::to_string(file.Facts.Gid) +
             "), which you are not in; the file is as it was\n";
      return false;
    case system::ReplaceStep::SyncDirectory:
      err += "kalvo-db: " + path + " is written, but its directory could not be flushed to the disk: " +
             ErrorText(failure.Error) + "\n";
      return false;
    case system::ReplaceStep::OpenOld:
    case system::ReplaceStep::Scratch:
    case system::ReplaceStep::Backup:
    case system::ReplaceStep::Rename: break;
  }
  err += "kalvo-db: cannot write " + path + ": " + ErrorText(failure.Error) + "; the file is as it was\n";
  return false;
}

}  // namespace kalvo::db
