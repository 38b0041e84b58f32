#include "files/installed_files.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "entries/entry.h"
#include "events/event_format.h"
#include "system/directories.h"

namespace kalvo::db {

namespace fs = std::filesystem;

namespace {

bool SameDirectory(const fs::path& a, const fs::path& b) {
  std::error_code ignored;
  return fs::equivalent(a, b, ignored);
}

// 2000-01-01 at midnight, local time: a day long past, on which no ONCE run can have been.
fs::file_time_type LongAgo() {
  std::tm midnight = {};
  midnight.tm_year = 100;
  midnight.tm_mday = 1;
  midnight.tm_isdst = -1;
  auto since = std::chrono::system_clock::from_time_t(std::mktime(&midnight));
  return fs::file_time_type::clock::from_sys(since);
}

// Makes an empty marker, mode 0644, dated long ago; false when it cannot.
bool MakeMarker(const fs::path& path, std::string& error) {
  std::ofstream(path, std::ios::binary | std::ios::app).close();  // app: an existing file keeps its bytes
  std::error_code failed;
  if (!fs::is_regular_file(path, failed)) {
    error = "cannot make " + path.string();
    return false;
  }
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                  failed);
  if (!failed) fs::last_write_time(path, LongAgo(), failed);
  if (failed) error = "cannot set up " + path.string() + ": " + failed.message();
  return !failed;
}

}  // namespace

InstalledCheck ExamineForInstalled(const std::string& path, const std::string& installed_dir) {
  InstalledCheck check;
  std::error_code failed;
  if (installed_dir.empty() || !fs::is_directory(installed_dir, failed)) return check;
  fs::path real = fs::weakly_canonical(path, failed);
  if (failed || !SameDirectory(real.parent_path(), installed_dir)) return check;
  if (fs::is_symlink(fs::symlink_status(path, failed))) {
    check.Role = InstalledRole::LinkInto;
    check.Target = real.string();
  } else if (MonthOfFileName(real.filename().string()) != 0 || real.filename() == "KALVO.OWN.sample") {
    // Not the personal file there: an install puts one only where there is none, so it is the user's.
    check.Role = InstalledRole::Replaced;
  }
  return check;
}

InitReport InitPersonalDirectory(const std::string& dir, const std::string& installed_dir) {
  InitReport report;
  std::error_code failed;
  if (installed_dir.empty() || !fs::is_regular_file(fs::path(installed_dir) / MonthFileName(1), failed)) {
    report.Error = "no installed database at " + (installed_dir.empty() ? std::string("(unknown)") : installed_dir);
    return report;
  }
  if (!fs::is_directory(dir, failed)) {
    fs::create_directories(dir, failed);
    if (failed) {
      report.Error = "cannot make " + dir + ": " + failed.message();
      return report;
    }
    report.Made.push_back(dir + ": made the directory");
  }
  fs::path here(dir);
  fs::path installed = fs::canonical(installed_dir, failed);
  bool is_installed = SameDirectory(here, installed);
  for (int month = 1; month <= 12 && !is_installed; ++month) {
    fs::path name = here / MonthFileName(month);
    if (system::PathExists(name)) continue;  // a file of the user's own, or a link made before
    fs::create_symlink(installed / MonthFileName(month), name, failed);
    if (failed) {
      report.Error = "cannot make " + name.string() + ": " + failed.message();
      return report;
    }
    report.Made.push_back(name.string() + ": a link to " + (installed / MonthFileName(month)).string());
  }
  fs::path own = here / events::kOwnFileName;
  if (!system::PathExists(own)) {
    fs::path sample = installed / "KALVO.OWN.sample";
    if (!fs::is_regular_file(sample, failed)) sample = installed / events::kOwnFileName;
    fs::copy_file(sample, own, failed);
    if (failed) {
      report.Error = "cannot make " + own.string() + ": " + failed.message();
      return report;
    }
    fs::permissions(own, fs::perms::owner_write, fs::perm_options::add, failed);
    report.Made.push_back(own.string() + ": your own entries, copied from " + sample.string());
  }
  fs::path marker = here / "VUDORER2.EXE";
  if (!system::PathExists(marker)) {
    if (!MakeMarker(marker, report.Error)) return report;
    report.Made.push_back(marker.string() + ": the marker of ONCE, dated 2000-01-01");
  }
  return report;
}

}  // namespace kalvo::db
