#include "files/file_store.h"

#include <cerrno>
#include <cstdio>
#include <optional>

#include "output/tool_output.h"
#include "system/data_places.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/files.h"
#include "system/links.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace {

constexpr int kDefaultLockWaitSeconds = 30;

std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

// Whether a directory is the installed database, which is every user's: the hint for a user who
// may not write there is a data directory of their own.
bool IsInstalledDatabase(const std::string& dir) {
  system::FileIdentity here, installed;
  return system::IdentityOf(dir, here) == 0 && system::IdentityOf(system::InstalledDatabaseDirectory(), installed) == 0 &&
         here == installed;
}

// Whether two paths lie in the same directory, by the directories' identity where they can be
// looked at: two spellings of one directory share one lock.
bool SameDirectory(const std::string& a, const std::string& b) {
  std::string dir_a = system::DirectoryOf(a), dir_b = system::DirectoryOf(b);
  system::FileIdentity one, other;
  if (system::IdentityOf(dir_a, one) != 0 || system::IdentityOf(dir_b, other) != 0 || !one.Exists || !other.Exists) {
    return dir_a == dir_b;
  }
  return one == other;
}

constexpr std::string_view kInitHint = "; kalvo-db init makes a data directory of your own";

// What is said of a file when a step refuses or fails before its rename: a file that is not
// there yet was not made.
std::string Untouched(const std::string& path, bool existed) {
  return existed ? path + " is as it was" : path + " was not made";
}

// The lock's wait, KALVO_DB_LOCK_WAIT seconds (unset or empty: kDefaultLockWaitSeconds); false
// after the reason has been appended to err.
bool LockWaitSeconds(int& seconds, std::string& err) {
  std::optional<std::string> value = system::GetEnvironment("KALVO_DB_LOCK_WAIT");
  seconds = kDefaultLockWaitSeconds;
  if (!value || value->empty()) return true;
  long long parsed = 0;
  bool digits = value->size() <= 9;
  for (char c : *value) {
    digits = digits && c >= '0' && c <= '9';
    parsed = parsed * 10 + (c - '0');
  }
  if (!digits) {
    err += "kalvo-db: KALVO_DB_LOCK_WAIT must be a whole number of seconds (0 or more), not \"" +
           Printable(*value) + "\"\n";
    return false;
  }
  seconds = static_cast<int>(parsed);
  return true;
}

// ", pid 1234 of alice (uid 1000),", as far as it can be told who holds a lock; empty when it cannot.
std::string HolderText(const system::LockHolder& holder) {
  if (holder.Pid <= 0) return "";
  return ", pid " + std::to_string(holder.Pid) + (holder.UidKnown ? " of " + WhoIs(holder.Uid) : "") + ",";
}

// Why the lock file refused to be taken, in words.
std::string LockFileRefusal(int error, const system::DirectoryLock& lock, const std::string& dir) {
  const system::LockFileFacts& facts = lock.Facts();
  std::string owner = "owned by " + WhoIs(facts.Uid) + ", mode " + Octal(facts.Mode);
  switch (error) {
    case EACCES:
      if (!facts.Exists) return "you may not write in " + dir + (IsInstalledDatabase(dir) ? std::string(kInitHint) : "");
      return "you may not open " + facts.Path + ", the lock file of " + dir + " (" + owner +
             "): only those who may write in " + dir + " may";
    case EPERM:
      return facts.Path + ", the lock file of " + dir + " (" + owner +
             "), may be opened by users who may not write in " + dir +
             ", and any of them could hold off every rewrite there: its owner should make it 0600 or remove it";
    case ELOOP:
      return facts.Path + ", the lock file of " + dir + ", is a symbolic link that " + WhoIs(facts.Uid) +
             " made: kalvo-db never locks through a link";
    case EINVAL: return facts.Path + ", the lock file of " + dir + ", is no regular file (" + owner + ")";
    default: return "cannot lock " + dir + " through " + facts.Path + ": " + ErrorText(error);
  }
}

}  // namespace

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

bool LockDirectory(const std::string& path, system::DirectoryLock& lock, std::string& err) {
  std::string dir = system::DirectoryOf(path);
  int wait = 0;
  if (!LockWaitSeconds(wait, err)) return false;
  int error = lock.TryLock(path);
  if (error == EWOULDBLOCK) {
    std::string holder = HolderText(lock.Holder());
    (void)system::WriteAll(2, "kalvo-db: waiting for another kalvo-db" + holder + " that is rewriting a file in " +
                                  dir + "\n");
    error = lock.Await(wait);
    if (error == EWOULDBLOCK) {
      err += "kalvo-db: gave up after " + std::to_string(wait) + " seconds waiting for another kalvo-db" + holder +
             " in " + dir + "; " + Untouched(path, system::PathExists(path)) + "\n";
      return false;
    }
  }
  if (error != 0) {
    err += "kalvo-db: " + LockFileRefusal(error, lock, dir) + "; " + Untouched(path, system::PathExists(path)) + "\n";
    return false;
  }
  return true;
}

namespace {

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
           "): the new file would be yours, and its owner might no longer read it; " +
           (IsInstalledDatabase(system::DirectoryOf(path)) ? std::string(kInitHint.substr(2))
                                                            : std::string("ask its owner to run this"));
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
  if (!options.DryRun) {
    // A link into another directory: the link's own is where a copy of the user's own takes its
    // place (--own-copy), and is locked first. The file's directory is locked too where the user
    // may write; where not (the installed database) the file there is never written.
    bool elsewhere = !SameDirectory(given, file.Path);
    if (elsewhere && !LockDirectory(given, file.NameLock, err)) return false;
    if (!elsewhere || system::WriteAccess(system::DirectoryOf(file.Path)) != EACCES) {
      if (!LockDirectory(file.Path, file.Lock, err)) return false;
      for (const std::string& scratch : system::RemoveScratchFiles(file.Path)) {
        notes += file.Path + ": removed " + scratch + ", a scratch file that an interrupted rewrite left\n";
      }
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
  if (file.NameLock.Held()) {
    file.Lock = std::move(file.NameLock);
  } else if (!SameDirectory(file.Given, file.Path)) {
    system::DirectoryLock lock;
    if (!LockDirectory(file.Given, lock, err)) return false;
    file.Lock = std::move(lock);
  }
  file.Path = file.Given;
  file.Facts = facts;
  return true;
}

bool ReplaceHeld(system::HeldFile& file, std::string_view bytes, bool keep_backup, std::string& err) {
  const std::string& path = file.Path;
  const std::string untouched = file.Existed ? "; the file is as it was\n" : "; " + path + " was not made\n";
  if (file.Existed) {
    if (std::string refusal = RefusalFor(file); !refusal.empty()) {
      err += "kalvo-db: " + refusal + untouched;
      return false;
    }
  }
  system::ReplaceFailure failure = system::ReplaceHeldFile(file, bytes, keep_backup);
  switch (failure.Step) {
    case system::ReplaceStep::None: return true;
    case system::ReplaceStep::Attribute:
      err += "kalvo-db: cannot keep the extended attribute " + failure.Attribute + " of " + path + " on a new file: " +
             ErrorText(failure.Error) + untouched;
      return false;
    case system::ReplaceStep::Owner:
    case system::ReplaceStep::Fill:
      if (failure.Error != EPERM) break;
      err += "kalvo-db: cannot give a new " + path + " its group (gid " + std::to_string(file.Facts.Gid) +
             "), which you are not in" + untouched;
      return false;
    case system::ReplaceStep::SyncDirectory:
      err += "kalvo-db: " + path + " is written, but its directory could not be flushed to the disk: " +
             ErrorText(failure.Error) + "\n";
      return false;
    case system::ReplaceStep::Backup:
      if (failure.Attribute.empty()) break;
      err += "kalvo-db: cannot keep the extended attribute " + failure.Attribute + " of " + path + " on its backup " +
             path + ".bak: " + ErrorText(failure.Error) + untouched;
      return false;
    case system::ReplaceStep::OpenOld:
    case system::ReplaceStep::Scratch:
    case system::ReplaceStep::Rename: break;
  }
  err += "kalvo-db: cannot write " + path + ": " + ErrorText(failure.Error) + untouched;
  return false;
}

}  // namespace kalvo::db
