/*
 * Tells how a path stands to the installed database, and sets up a personal directory from that
 * database. ExamineForInstalled only looks and changes nothing. InitPersonalDirectory works in
 * stages: it checks the source and the directory, takes the lock, looks at the names it may have
 * to make, and only after that makes links and files, with CleanStartFrom supplying the bytes of
 * the personal file. It returns at the first error, and its report then still lists what was done
 * before.
 */
#include "files/installed_files.h"

#include <filesystem>
#include <system_error>

#include "entries/entry.h"
#include "entries/event_lines.h"
#include "events/event_format.h"
#include "files/file_store.h"
#include "output/tool_output.h"
#include "system/links.h"
#include "system/whole_files.h"
#include "text/utf8.h"

namespace kalvo::db {

namespace fs = std::filesystem;

namespace {

// Compares by identity, so two spellings of one directory match. When a path cannot be looked at,
// equivalent sets the ignored error and returns false, which counts as a different directory.
bool SameDirectory(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

// 2000-01-01 at midnight, local time: a day long past, on which no ONCE run can have been.
constexpr system::FileTime kLongAgo = {2000, 1, 1, 0, 0, 0};

constexpr std::string_view kMarkerName = "VUDORER2.EXE";

// The line a clean start's personal file begins its entries with.
constexpr std::string_view kSamplesNote =
    "*         The samples below are '*' lines, never listed: put B, R or S in column 1 of a line to list it";

// A name in the directory as a refusal tells it: "DIR/NAME, a symbolic link to T,".
std::string NameInWords(const std::string& path, const system::NameFacts& facts) {
  switch (facts.Kind) {
    case system::NameKind::Link: return path + ", a symbolic link to " + facts.LinkTarget + ",";
    case system::NameKind::Directory: return path + ", a directory,";
    case system::NameKind::File: return path + ",";
    case system::NameKind::Other:
    case system::NameKind::None: break;
  }
  return path + ", neither a file nor a directory,";
}

// Root's files do not count as another user's, so what an administrator put there does not stop
// init. When root itself runs this, a file of uid 1000 does count.
bool IsOthers(unsigned uid) { return uid != system::RunningUser() && uid != 0; }

}  // namespace

InstalledCheck ExamineForInstalled(const std::string& path, const std::string& installed_dir) {
  InstalledCheck check;
  std::error_code failed;
  if (installed_dir.empty() || !fs::is_directory(installed_dir, failed)) return check;
  // Resolves links in the part of the path that exists, so a file not yet made can still be
  // placed. A month link in a personal directory resolves to the file in installed_dir, and its
  // parent then matches.
  fs::path real = fs::weakly_canonical(path, failed);
  if (failed || !SameDirectory(real.parent_path(), installed_dir)) return check;
  // symlink_status looks at the name itself, where status would follow it. Only a link in the last
  // component gives LinkInto; a month file reached through a linked directory is Replaced.
  if (fs::is_symlink(fs::symlink_status(path, failed))) {
    check.Role = InstalledRole::LinkInto;
    check.Target = real.string();
  } else if (MonthOfFileName(real.filename().string()) != 0 || real.filename() == "KALVO.OWN.sample") {
    // Not the personal file there: an install puts one only where there is none, so it is the user's.
    check.Role = InstalledRole::Replaced;
  }
  return check;
}

std::string CleanStartFrom(std::string_view sample) {
  EventFileParts parts = PartsOf(SplitRawLines(WithoutByteOrderMark(sample)));
  // Events holds views, so each line built here goes through Keep: a view of the temporary string
  // would dangle.
  std::vector<std::string_view> notes = {Keep(parts, std::string(kSamplesNote))};
  for (std::string_view line : parts.Events) {
    // Only column 1 is overwritten, so the other columns stay where they were: "Rabc" becomes
    // "*abc". Empty lines and lines already starting with '*' pass unchanged.
    notes.push_back(line.empty() || line.front() == '*' ? line : Keep(parts, "*" + std::string(line.substr(1))));
  }
  parts.Events.swap(notes);
  return CanonicalBytes(parts);
}

InitReport InitPersonalDirectory(const std::string& dir, const std::string& installed_dir) {
  InitReport report;
  std::error_code failed;
  // The first month's file stands for the whole database: without it nothing is made, not even the
  // directory.
  if (installed_dir.empty() || !fs::is_regular_file(fs::path(installed_dir) / MonthFileName(1), failed)) {
    report.Error = "no installed database at " + (installed_dir.empty() ? std::string("(unknown)") : installed_dir);
    return report;
  }
  // Only another user's link is refused here. Other trouble with the path is left for Open to
  // report.
  system::LinkEnd end = system::FollowOwnLinks(dir);
  if (end.Stop == system::LinkStop::OthersLink) {
    report.Error = end.Path + " is a symbolic link to " + end.Target + " that another user, " + WhoIs(end.Owner) +
                   ", made; kalvo-db follows only your own links and root's: nothing was made";
    return report;
  }
  system::HeldDirectory held;
  bool made = false;
  if (int error = held.Open(dir, true, made); error != 0) {
    report.Error = "cannot make " + dir + ": " + ErrorText(error);
    return report;
  }
  if (made) report.Made.push_back(dir + ": made the directory");
  // The owner is asked of the directory held open, not of the path, which could lead elsewhere by
  // now.
  if (IsOthers(held.Owner())) {
    report.Error = dir + " belongs to another user, " + WhoIs(held.Owner()) +
                   ": kalvo-db init makes nothing in another user's directory";
    return report;
  }
  fs::path here(dir);
  std::string own = (here / events::kOwnFileName).string(), marker = (here / kMarkerName).string();
  system::DirectoryLock lock;
  // The lock belongs to the directory, so naming the personal file covers the other names too.
  if (!LockDirectory(own, lock, report.Error)) {
    // LockDirectory writes a finished line, "kalvo-db: ...\n", while Error holds the bare reason:
    // the newline and the 10 characters of the prefix come off.
    if (!report.Error.empty() && report.Error.back() == '\n') report.Error.pop_back();
    if (report.Error.rfind("kalvo-db: ", 0) == 0) report.Error.erase(0, 10);
    return report;
  }
  // Done only under the lock, when no other kalvo-db can still be using a scratch file here.
  for (const std::string& path : {own, marker}) {
    for (const std::string& scratch : system::RemoveScratchFiles(path)) {
      report.Made.push_back(path + ": removed " + scratch + ", a scratch file that an interrupted run left");
    }
  }

  // What stands at each name, and whose it is: nothing is made where any of them is another user's.
  fs::path installed = fs::canonical(installed_dir, failed);
  bool is_installed = held.IsSameAs(installed_dir);
  std::vector<std::string> names;
  // Normally there are 14 names, 12 months and two more. In the installed directory itself the
  // months are left out, as each link would point to itself.
  for (int month = 1; month <= 12 && !is_installed; ++month) names.push_back(MonthFileName(month));
  names.push_back(std::string(events::kOwnFileName));
  names.push_back(std::string(kMarkerName));
  std::vector<system::NameFacts> facts(names.size());
  std::vector<std::string> others;
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string path = (here / names[i]).string();
    if (int error = system::LookAtName(held, names[i], facts[i]); error != 0) {
      report.Error = "cannot look at " + path + ": " + ErrorText(error);
      return report;
    }
    // The loop goes on after a hit, so that one message names every obstacle. Nothing is made
    // until this pass is over.
    if (facts[i].Kind != system::NameKind::None && IsOthers(facts[i].Uid)) {
      others.push_back(NameInWords(path, facts[i]) + " belongs to " + WhoIs(facts[i].Uid));
    }
  }
  if (!others.empty()) {
    report.Error = Joined(others) + ": kalvo-db init makes nothing where another user's files stand, and made "
                   "nothing there";
    return report;
  }

  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    std::string path = (here / name).string();
    const system::NameFacts& there = facts[i];
    // Worked out for whichever name is at hand: the marker's branch below uses it too, for an
    // empty marker.
    bool empty_own_file = there.Kind == system::NameKind::File && there.Size == 0;
    int error = 0;
    if (MonthOfFileName(name) != 0) {
      if (there.Kind != system::NameKind::None) continue;  // a file of the user's own, or a link made before
      // The target comes from the canonical directory, so it is absolute and does not depend on
      // where the link stands.
      std::string target = (installed / name).string();
      error = system::MakeLinkAt(held, name, target);
      if (error == 0) report.Made.push_back(path + ": a link to " + target);
    } else if (name == events::kOwnFileName) {
      if (there.Kind != system::NameKind::None && !empty_own_file) continue;
      fs::path sample = installed / "KALVO.OWN.sample";
      // Without a sample, the installed personal file serves as the source, and its entries become
      // '*' lines just the same.
      if (!fs::is_regular_file(sample, failed)) sample = installed / events::kOwnFileName;
      std::string bytes;
      if (error = system::ReadWholeFile(sample.string(), bytes); error != 0) {
        report.Error = "cannot read " + sample.string() + ": " + ErrorText(error) + "; " + path + " was not made";
        return report;
      }
      error = system::PutNewFile(held, name, CleanStartFrom(bytes), system::NewFileMode(), nullptr, empty_own_file);
      if (error == 0) {
        report.Made.push_back(path + (empty_own_file ? ": was empty (a run cut short), now" : ":") +
                              " your own entries, none yet: the samples of " + sample.string() +
                              " as '*' lines, which are never listed");
      }
    } else if (there.Kind == system::NameKind::None) {
      error = system::PutNewFile(held, name, "", 0644, &kLongAgo, false);
      // A marker that already has a date is left alone: setting it back would make ONCE take the
      // day as not yet listed.
      if (error == 0) report.Made.push_back(path + ": the marker of ONCE, dated 2000-01-01");
    } else if (empty_own_file && there.NeverDated) {
      error = system::DateEmptyFile(held, name, kLongAgo);
      if (error == 0) report.Made.push_back(path + ": dated 2000-01-01, as it had never been dated (a run cut short)");
    }
    if (error == EEXIST) {
      // Put there meanwhile by someone else who may write here: never written through, and named.
      system::NameFacts now;
      if (system::LookAtName(held, name, now) == 0 && now.Kind != system::NameKind::None && IsOthers(now.Uid)) {
        report.Error = NameInWords(path, now) + " was put there meanwhile by " + WhoIs(now.Uid) +
                       ": kalvo-db init makes nothing where another user's files stand";
        return report;
      }
      // Anything else found at the name stays as it is, and the remaining names are still handled.
      continue;
    }
    if (error != 0) {
      // Made keeps its lines beside the error. A later run skips the names already in place and
      // goes on with the rest.
      report.Error = "cannot make " + path + ": " + ErrorText(error);
      return report;
    }
  }
  return report;
}

}  // namespace kalvo::db
