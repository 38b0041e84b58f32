/*
 * Settles which data directory a command uses when it names none, and words the messages about
 * that choice. Reading and writing start from the same lookup, so a command never writes to a
 * directory other than the one the read choice gives; writing only adds a refusal when that choice
 * is marked as installed. Refusals and warnings are appended to output.Err.
 */
#include "files/data_directory.h"

#include <filesystem>
#include <system_error>

#include "entries/entry.h"
#include "events/event_files.h"
#include "events/event_format.h"
#include "system/data_places.h"
#include "system/directories.h"
#include "system/environment.h"
#include "system/whole_files.h"

namespace kalvo::db {

DataDirectoryRead DataDirectoryToRead() {
  // kalvo-db has no "=dir" word: KALVO names the directory, or the rule's fall-backs do.
  system::DataDirFacts facts = system::DataDirFactsNow(false, events::HoldsMonthFile());
  system::DataDirChoice choice = system::ChooseDataDirectory(facts);
  DataDirectoryRead read{choice.Dir, false};
  if (choice.Source == system::DataDirSource::Fallback) {
    // The order of the fall-backs matters: the first is taken as the user's own directory, and a
    // choice that differs from it counts as installed, which blocks unnamed writes.
    read.Installed = choice.Dir != facts.Fallbacks[0];
  } else if (choice.Dir == ".") {
    std::error_code failed;
    std::filesystem::path here = std::filesystem::current_path(failed);
    // If the working directory cannot be determined, Dir stays ".", which still works as a
    // relative path.
    if (!failed) read.Dir = here.string();
  }
  return read;
}

bool DataDirectoryToWrite(std::string_view command, std::string& dir, ToolOutput& output) {
  DataDirectoryRead read = DataDirectoryToRead();
  // Set before the refusal check, so dir is filled in on false too; callers must go by the return
  // value.
  dir = read.Dir;
  if (!read.Installed) return true;
  const std::string own(events::kOwnFileName);
  std::string personal =
      system::PersonalDataDirectory(system::GetEnvironment("XDG_DATA_HOME"), system::GetEnvironment("HOME"));
  // The FILE arguments of import are its sources, so its target is named with --into instead.
  bool import = command == "import";
  std::string without = std::string(command) + (import ? " without --into" : " without a FILE");
  std::string why = "KALVO is unset, the current directory holds no month file and " +
                    (personal.empty() ? std::string("you have no data directory of your own")
                                      : "your own data directory " + personal + " is not there");
  if (system::RunningUser() == 0) {
    output.Err += "kalvo-db: " + without + " would write " + own + " of the installed database " + dir +
                  ", which every user's listing shows (" + why + "); nothing was changed. Name it to write there (" +
                  (import ? "kalvo-db import FILE... --into " + dir : "kalvo-db " + std::string(command) + " " + dir +
                                                                         "/" + own + " ...") +
                  "); kalvo-db init makes a data directory of your own\n";
  } else {
    output.Err += "kalvo-db: " + without + " has no data directory of yours to write: " + why +
                  ", and the installed database " + dir +
                  ", which the program reads meanwhile, is every user's; nothing was changed. kalvo-db init makes a "
                  "data directory of your own\n";
  }
  return false;
}

void WarnWithoutMonthFiles(const std::string& path, ToolOutput& output) {
  if (BaseName(path) != events::kOwnFileName) return;
  std::string dir = system::DirectoryOf(path);
  for (int month = 1; month <= 12; ++month) {
    // A single month file is enough to keep the warning away.
    if (system::PathExists(dir + "/" + MonthFileName(month))) return;
  }
  std::string personal =
      system::PersonalDataDirectory(system::GetEnvironment("XDG_DATA_HOME"), system::GetEnvironment("HOME"));
  std::error_code failed;
  // Compares the directories themselves, not their spelling, so a relative path or a link to the
  // personal directory matches too. An error yields false, and the advice then names the directory
  // explicitly.
  bool is_personal = !personal.empty() && std::filesystem::equivalent(dir, personal, failed);
  output.Err += "kalvo-db: warning: " + dir +
                " holds no month file (KALVO.JAN .. KALVO.DEC), and the program lists nothing from it: it stops "
                "there with \"Missing\" and the month file's name; kalvo-db init" + (is_personal ? "" : " " + dir) +
                " adds them as links to the installed database\n";
}

}  // namespace kalvo::db
