#include "commands/init_command.h"

#include <filesystem>

#include "files/installed_files.h"
#include "system/data_places.h"
#include "system/environment.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kInitHelp =
    "Usage: kalvo-db init [DIR]\n"
    "Makes DIR (by default $XDG_DATA_HOME/kalvo, or ~/.local/share/kalvo) a data\n"
    "directory of your own: the twelve month files as links to the installed\n"
    "database, so that an upgrade reaches them; KALVO.OWN, your own entries, none\n"
    "yet (the sample's entries as '*' lines, which show the format and are never\n"
    "listed); and an empty VUDORER2.EXE dated 2000-01-01, the marker in which ONCE\n"
    "keeps the last day it listed. Only what is missing is made, and what a run cut\n"
    "short left is mended (an empty KALVO.OWN, a marker never dated); any other file\n"
    "there is never changed, nothing is made where a name is another user's, and in\n"
    "the installed database's own directory no links are made. It then prints the\n"
    "line to add to ~/.bashrc, which names DIR.\n"
    "Exit status: 0 done or nothing to do, 2 no installed database or a file that\n"
    "cannot be made.\n";

// A word as the shell reads it: as it stands when it holds nothing the shell would change
// (a '~' after KALVO= would be expanded too), else quoted.
std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (char c : word) {
    plain = plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/._-+,:@%").find(c) != std::string_view::npos);
  }
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What the shell start-up file needs: the listing once a day, in interactive shells only, from
// the directory made, named absolutely, whatever directory a shell starts in. The program takes
// only the first kDataDirLimit characters of KALVO: a longer path is entered instead, and the
// program reads the directory it starts in when that holds the month files.
std::string StartupLine(const std::string& absolute_dir) {
  if (absolute_dir.size() <= system::kDataDirLimit) {
    return "[ -t 1 ] && KALVO=" + ShellWord(absolute_dir) + " kalvo ONCE NOPAUSE";
  }
  return "[ -t 1 ] && (cd " + ShellWord(absolute_dir) + " && kalvo ONCE NOPAUSE)";
}

ToolStatus RunInit(const Arguments& args, ToolOutput& output) {
  if (args.Operands.size() > 1) return UsageError(output, "init", "init takes one DIR at most");
  std::string dir = args.Operands.empty() ? system::PersonalDataDirectory(system::GetEnvironment("XDG_DATA_HOME"),
                                                                           system::GetEnvironment("HOME"))
                                          : args.Operands.front();
  if (dir.empty()) return UsageError(output, "init", "neither XDG_DATA_HOME nor HOME is set: name the DIR");
  std::string installed = system::InstalledDatabaseDirectory();
  InitReport report = InitPersonalDirectory(dir, installed);
  for (const std::string& made : report.Made) output.Out += made + "\n";
  if (!report.Error.empty()) {
    output.Err += "kalvo-db: " + report.Error + "\n";
    return ToolStatus::Failed;
  }
  if (report.Made.empty()) output.Out += dir + ": nothing to do, it holds all it needs already\n";
  std::string absolute = std::filesystem::absolute(dir).lexically_normal().string();
  while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
  output.Out += "For the listing once a day in interactive shells, add this line to ~/.bashrc:\n";
  output.Out += StartupLine(absolute) + "\n";
  return ToolStatus::Clean;
}

}  // namespace

const Command kInitCommand = {"init", kInitHelp, {}, RunInit};

}  // namespace kalvo::db
