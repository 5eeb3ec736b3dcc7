// The command line, read as Linux tools read theirs: short options that may
// be grouped (-nC DIR), long ones with their value after "=" or as the next
// argument, "--" ending the options. -h, --help and /? ask for the usage
// text and -V, --version for the version wherever they stand, ahead of any
// error. The other options fill the run's options and the list of
// directories to change into; an argument that is not an option is ignored
// with a warning. An unknown option, a missing value or a bad one refuses
// the command line with one message that names the option.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/option_table.hpp"
#include "run/run_options.hpp"

namespace quorvex {

enum class CommandLineAction : unsigned char { run, showUsage, showVersion, refuse };

// An option's value together with the option as it was given ("-C" or
// "--directory"), for the message when the value turns out to be unusable.
struct GivenValue {
  std::string option;
  std::string value;
};

// A setting as the command line gave it, to be set again over the options
// file's.
struct GivenOption {
  const OptionRow* row;
  std::string value;
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::run;
  // For a refusal: what is wrong, naming the option ("unknown option '-x'").
  std::string problem;
  // What the command line alone sets.
  RunOptions options;
  // The settings in the order given.
  std::vector<GivenOption> given;
  // --options=FILE: the options file to read instead of quorvex.conf; an
  // empty one reads none.
  std::optional<std::string> optionsFile;
  // -C DIR, in the order given: each is entered from the one before.
  std::vector<GivenValue> directories;
  // The arguments that are not options, in their order.
  std::vector<std::string> ignoredArguments;
};

// Reads the arguments after the program's name. Not for several threads at
// once: the C library's option reader keeps its state in globals.
CommandLine readCommandLine(std::span<const std::string_view> arguments);

// The usage text, for standard output.
extern const std::string_view usageText;

// Applies the command line's settings over options (those read from the
// options file): --exclude adds its patterns, every other setting replaces
// the file's value.
void applyGivenOptions(const CommandLine& line, RunOptions& options);

// The line for standard error when the command line is refused, with the
// problem's control bytes shown as '?'.
std::string refusalLine(std::string_view problem);

// The problem of a directory that -C could not enter, with the system's reason.
std::string unenterableDirectory(const GivenValue& directory, int hostError);

// One warning line for each argument that is not an option, saying how to
// run for another directory instead; empty when there is none.
std::string ignoredArgumentWarnings(const CommandLine& line);

// The exit status when the command line is refused.
inline constexpr int commandLineRefused = 2;

}  // namespace quorvex
