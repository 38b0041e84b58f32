#pragma once
// The one reader of a command's words: options, their values, "--", --help and the operands.
#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kalvo::db {

// One option a command takes: a flag, or one that takes a value ("--into DIR" or "--into=DIR").
struct OptionRule {
  std::string_view Name;          // "--dry-run"
  std::string_view Short;         // "-n", or empty
  std::string_view MissingValue;  // empty for a flag; else the error when no value follows
};

// What a command's words may hold.
struct ArgumentRules {
  std::span<const OptionRule> Options;
  // Options are known only before this many operands (as the operands read so far tell it: null
  // for no end); later words that start with '-' are operands, so that add's TEXT may start with one.
  std::size_t (*OptionsBefore)(const std::vector<std::string>& operands) = nullptr;
};

// A command's words as read.
struct Arguments {
  std::vector<std::string> Operands;
  std::map<std::string, std::string, std::less<>> Options;  // by name; a flag holds ""; the last one given wins
  std::size_t DoubleDashAt = static_cast<std::size_t>(-1);  // operands before the "--", if one was given
  bool Help = false;                                         // --help or -h came first of all that stops the reading

  bool Has(std::string_view name) const { return Options.find(name) != Options.end(); }
  std::string Value(std::string_view name, std::string_view absent) const;
};

// Reads the words after the command's name in order; "--" ends the options (a word after it that
// starts with '-' is an operand), --help or -h before it ends the reading, and so does the first
// error. Empty, or the error's message.
std::string ReadArguments(const std::vector<std::string>& words, const ArgumentRules& rules, Arguments& read);

}  // namespace kalvo::db
