// Every option of the program, one row each, with the further outputs' rows
// among them: the long name, the short letter, the name of the value, the
// lines in the usage text and what the option sets in the run's options.
// The command-line reader, the usage text and the options file all work
// from these rows, so that each option is described in one place.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "run/run_options.hpp"

namespace quorvex {

enum class OptionKind : unsigned char {
  setting,      // sets something in the run's options
  help,         // -h, --help: the usage text
  version,      // -V, --version
  directory,    // -C DIR: the directory the run starts in
  optionsFile,  // --options=FILE: the options file to read instead
};

struct OptionRow;

// Sets the option's value in the run's options, or stores in problem why
// the value is refused (naming the option as written, "--top" or "top").
using OptionSetter = void (*)(const OptionRow& row, std::string_view shownName,
                              std::string_view value, RunOptions& options, std::string& problem);

struct OptionRow {
  std::string_view name;  // the long option without its dashes
  char letter = 0;        // the short option, 0 for none
  // "FILE", "N"...; empty for an option that takes no value.
  std::string_view valueName;
  // Its lines in the usage text, '\n' between them.
  std::string_view help;
  OptionKind kind = OptionKind::setting;
  OptionSetter set = nullptr;  // for a setting

  bool takesValue() const { return !valueName.empty(); }
};

// Every option, in the order of the usage text.
std::span<const OptionRow> optionRows();

// The row of that long name exactly, or null.
const OptionRow* optionNamed(std::string_view name);

// Checks the options that belong together, once both the options file and
// the command line are applied: --post needs --from, --to and --outbound
// (from either source), and those and --packet-password need --post when
// the command line gives them. Fills options.post; returns the problem, or
// the empty string.
std::string checkRunOptions(RunOptions& options, const RunOptions& commandLine);

// The option list of the usage text, one or more lines per option.
std::string optionListText();

}  // namespace quorvex
