#include "tool.h"

#include <new>
#include <string_view>

#include "commands/add_command.h"
#include "commands/arguments.h"
#include "commands/check_command.h"
#include "commands/command.h"
#include "commands/export_command.h"
#include "commands/fix_command.h"
#include "commands/import_command.h"
#include "commands/init_command.h"
#include "system/fatal.h"
#include "system/files.h"

namespace kalvo::db {

namespace {

constexpr std::string_view kToolHelp =
    "Usage: kalvo-db COMMAND [ARGUMENTS...]\n"
    "Checks, mends and fills the event files of the listing program\n"
    "(KALVO.JAN .. KALVO.DEC, KALVO.OWN).\n"
    "\n"
    "Commands:\n"
    "  check [FILE...]            report what the program will get wrong in the files\n"
    "  fix [--dry-run] [FILE...]  rewrite the files in canonical form (the old one\n"
    "                             kept as FILE.bak)\n"
    "  add [FILE] TYPE MMDD [YEAR] TEXT...\n"
    "                             insert one line at its sorted place\n"
    "  import FILE... [--into DIR]\n"
    "                             bring in calendar, vCard and iCalendar files\n"
    "  export [--all] [FILE...] [-o OUT]\n"
    "                             write your dates as one iCalendar file\n"
    "  init [DIR]                 make a data directory of your own from the\n"
    "                             installed database\n"
    "Without a FILE, check, fix and add work on the data directory the listing\n"
    "program reads (add and fix on its KALVO.OWN), and so do import and export.\n"
    "\n"
    "kalvo-db COMMAND --help tells more about a command; kalvo-db --version tells\n"
    "the version.\n"
    "Exit status: 0 all well, 1 findings or lines refused, 2 bad usage or a file\n"
    "that cannot be read or written.\n";

// The listing program's version, which the tool shares.
constexpr std::string_view kVersionText = "kalvo-db 1.0\n";

// Every command, in the order the help lists them.
const Command* const kCommands[] = {&kCheckCommand, &kFixCommand,    &kAddCommand,
                                    &kImportCommand, &kExportCommand, &kInitCommand};

// Reads the command's words by its rules, then answers --help or runs it.
ToolStatus RunCommand(const Command& command, const std::vector<std::string>& words, ToolOutput& output) {
  Arguments args;
  if (std::string error = ReadArguments(words, command.Rules, args); !error.empty()) {
    return UsageError(output, command.Name, error);
  }
  if (args.Help) {
    output.Out += command.Help;
    return ToolStatus::Clean;
  }
  return command.Run(args, output);
}

}  // namespace

ToolStatus RunKalvoDb(const std::vector<std::string>& args, ToolOutput& output) {
  if (args.empty()) {
    output.Err += kToolHelp;
    return ToolStatus::Failed;
  }
  const std::string& name = args.front();
  if (name == "--help" || name == "-h" || name == "help") {
    output.Out += kToolHelp;
    return ToolStatus::Clean;
  }
  if (name == "--version") {
    output.Out += kVersionText;
    return ToolStatus::Clean;
  }
  for (const Command* command : kCommands) {
    if (name == command->Name) return RunCommand(*command, {args.begin() + 1, args.end()}, output);
  }
  return UsageError(output, "", "unknown command '" + name + "'");
}

int KalvoDbMain(const std::vector<std::string>& args) {
  system::IgnoreBrokenPipe();
  ToolOutput output;
  output.SpillFd = 1;
  ToolStatus status = ToolStatus::Clean;
  try {
    status = RunKalvoDb(args, output);
  } catch (const std::bad_alloc&) {
    // Every file is changed by a rename at the very end of its rewrite: the one being worked on
    // when memory ran out is as it was, and so is every file after it.
    (void)system::WriteAll(1, output.Out);
    (void)system::WriteAll(2, output.Err);
    (void)system::WriteAll(2, "kalvo-db: out of memory; the file being worked on is as it was, or not made if it "
                              "was to be new\n");
    return static_cast<int>(ToolStatus::Failed);
  }
  // A report that cannot be written is a failed run, even when every file came out right.
  if (system::WriteAll(1, output.Out) != 0 || output.SpillError != 0) {
    status = Worst(status, ToolStatus::Failed);
  }
  system::WriteAll(2, output.Err);
  return static_cast<int>(status);  // the process's exit status
}

}  // namespace kalvo::db
