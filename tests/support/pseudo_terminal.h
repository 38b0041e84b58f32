#pragma once
// Runs a program with a pseudo-terminal as its standard input and output, as a user at a terminal
// would. The terminal is in raw mode, so the bytes read back are the bytes written (no CR added,
// nothing echoed), except that Ctrl-C still interrupts: typing "\x03" sends SIGINT, as the key does.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace kalvo::testing {

// What is typed, and when: as soon as the output holds the text.
struct TypedInput {
  std::string WhenOutputHas;
  std::string Keys;
};

// How one run on a terminal is set up.
struct TerminalRun {
  std::string Program;
  std::vector<std::string> Args;
  std::map<std::string, std::optional<std::string>> Env;  // nullopt: removed
  std::string Cwd;                                       // empty: the test's own
  std::vector<TypedInput> Typing;                        // in order
  std::string StdinPath;  // standard input opened on this path instead (a directory makes reads fail)
  int TimeoutSeconds = 20;
};

// Runs it to its end; Stdout is everything the terminal received.
ProgramResult RunOnTerminal(const TerminalRun& run);

}  // namespace kalvo::testing
