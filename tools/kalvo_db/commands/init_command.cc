#include "commands/init_command.h"

#include "files/installed_files.h"
#include "system/data_places.h"
#include "system/environment.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kInitHelp =
    "Usage: kalvo-db init [DIR]\n"
    "Makes DIR (by default $XDG_DATA_HOME/kalvo, or ~/.local/share/kalvo) a data\n"
    "directory of your own: the twelve month files as links to the installed\n"
    "database, so that an upgrade reaches them; KALVO.OWN, your own entries, copied\n"
    "from the sample; and an empty VUDORER2.EXE dated 2000-01-01, the marker in\n"
    "which ONCE keeps the last day it listed. Only what is missing is made: a file\n"
    "that is there is never changed, and in the installed database's own directory\n"
    "no links are made. It then prints the line to add to ~/.bashrc.\n"
    "Exit status: 0 done or nothing to do, 2 no installed database or a file that\n"
    "cannot be made.\n";

// What the shell start-up file needs: the listing once a day, in interactive shells only.
std::string StartupLine(const std::string& dir, const std::string& default_dir) {
  if (dir == default_dir) return "[ -t 1 ] && kalvo ONCE NOPAUSE";
  std::string quoted;
  for (char c : dir) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "[ -t 1 ] && KALVO='" + quoted + "' kalvo ONCE NOPAUSE";
}

ToolStatus RunInit(const Arguments& args, ToolOutput& output) {
  if (args.Operands.size() > 1) return UsageError(output, "init", "init takes one DIR at most");
  std::string default_dir =
      system::PersonalDataDirectory(system::GetEnvironment("XDG_DATA_HOME"), system::GetEnvironment("HOME"));
  std::string dir = args.Operands.empty() ? default_dir : args.Operands.front();
  if (dir.empty()) return UsageError(output, "init", "neither XDG_DATA_HOME nor HOME is set: name the DIR");
  std::string installed = system::InstalledDatabaseDirectory();
  InitReport report = InitPersonalDirectory(dir, installed);
  for (const std::string& made : report.Made) output.Out += made + "\n";
  if (!report.Error.empty()) {
    output.Err += "kalvo-db: " + report.Error + "\n";
    return ToolStatus::Failed;
  }
  if (report.Made.empty()) output.Out += dir + ": nothing to do, it holds all it needs already\n";
  output.Out += "For the listing once a day in interactive shells, add this line to ~/.bashrc:\n";
  output.Out += StartupLine(dir, default_dir) + "\n";
  return ToolStatus::Clean;
}

}  // namespace

const Command kInitCommand = {"init", kInitHelp, {}, RunInit};

}  // namespace kalvo::db
