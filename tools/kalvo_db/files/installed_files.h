#pragma once
// The installed database as kalvo-db sees it: a personal data directory made from it, and the
// files of it that no command may change for good.
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// What a file about to be rewritten is to the installed database.
enum class InstalledRole {
  None,       // nothing of it
  LinkInto,   // a symbolic link to one of its files, as `init` makes them: writing through it
              // would change the database of every user, and a reinstall would undo it
  Replaced,   // a file of it that a reinstall replaces: a month file or the sample
};

// The role of path for the installed database in installed_dir (empty: there is none), and the
// file a link leads to.
struct InstalledCheck {
  InstalledRole Role = InstalledRole::None;
  std::string Target;
};
InstalledCheck ExamineForInstalled(const std::string& path, const std::string& installed_dir);

// What `init` did: one line per thing it made or mended.
struct InitReport {
  std::vector<std::string> Made;
  std::string Error;  // empty when all went well
};
// Sets up a personal data directory dir from the installed database: the month files as links to
// it (an upgrade reaches them), KALVO.OWN made from the sample with its entries turned into
// comments (CleanStartFrom), and an empty marker VUDORER2.EXE dated 2000-01-01, so that the first
// ONCE run of a day lists. Every file is made by a scratch file renamed into place, its mode and
// time set on its descriptor, in the directory held open: a name put in the way meanwhile is never
// written through. Makes only what is missing and mends what a run cut short left (an empty
// KALVO.OWN, a marker never dated); never changes another file that is there, and makes nothing
// where a name there is another user's (a link, a directory, a file), nor in another user's
// directory. In the installed directory itself there are no links to make.
InitReport InitPersonalDirectory(const std::string& dir, const std::string& installed_dir);
// The personal file of a clean start, from the sample's bytes: its header lines, and its entries
// as '*' lines, which show how entries are written and are never listed, after one that says so.
std::string CleanStartFrom(std::string_view sample);

}  // namespace kalvo::db
