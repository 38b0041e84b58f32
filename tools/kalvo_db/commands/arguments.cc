/*
 * Sorts a command's words into options, their values and operands in one pass from left to right.
 * The order of the tests matters: once "--" was seen a word is an operand, then come help, "--"
 * itself and the lookup in the command's rules. An error stops the pass, and what was read before
 * it stays in the caller's Arguments.
 */
#include "commands/arguments.h"

namespace kalvo::db {

namespace {

bool IsHelp(std::string_view word) { return word == "--help" || word == "-h"; }

// The rule a word names, written alone or as NAME=VALUE; null for none.
const OptionRule* RuleFor(std::string_view word, const ArgumentRules& rules, bool& with_value) {
  for (const OptionRule& rule : rules.Options) {
    // Only a rule that takes a value matches with '=', so "--all=x" is unknown. In
    // "--output=cal.ics" the '=' stands at index 8, the name's length, and the value starts at 9.
    with_value = !rule.MissingValue.empty() && word.size() > rule.Name.size() &&
                 word.substr(0, rule.Name.size()) == rule.Name && word[rule.Name.size()] == '=';
    if (word == rule.Name || (!rule.Short.empty() && word == rule.Short) || with_value) return &rule;
  }
  return nullptr;
}

}  // namespace

std::string Arguments::Value(std::string_view name, std::string_view absent) const {
  auto at = Options.find(name);
  return at == Options.end() ? std::string(absent) : at->second;
}

std::string ReadArguments(const std::vector<std::string>& words, const ArgumentRules& rules, Arguments& read) {
  bool names_only = false;  // after "--", every word is an operand
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (names_only) {
      read.Operands.push_back(word);
      continue;
    }
    if (IsHelp(word)) {
      read.Help = true;
      return "";
    }
    if (word == "--") {
      names_only = true;
      read.DoubleDashAt = read.Operands.size();
      continue;
    }
    // A lone "-" is an operand.
    bool is_option = word.size() > 1 && word[0] == '-' &&
                     (rules.OptionsBefore == nullptr || read.Operands.size() < rules.OptionsBefore(read.Operands));
    if (!is_option) {
      read.Operands.push_back(word);
      continue;
    }
    bool with_value = false;
    const OptionRule* rule = RuleFor(word, rules, with_value);
    if (rule == nullptr) return "unknown option '" + word + "'";
    // The lookup creates the entry, which is how Has finds a flag whose value stays empty.
    std::string& value = read.Options[std::string(rule->Name)];
    if (with_value) {
      value = word.substr(rule->Name.size() + 1);
    } else if (!rule->MissingValue.empty()) {
      if (i + 1 >= words.size()) return std::string(rule->MissingValue);
      // The next word is the value whatever it looks like: "-o --help" does not ask for help.
      value = words[++i];
    }
  }
  return "";
}

}  // namespace kalvo::db
