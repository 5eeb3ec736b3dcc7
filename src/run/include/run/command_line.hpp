// The command line: the program takes no arguments of its own, only the
// options that ask for its usage text or its version. Arguments are looked
// at in order and the first option decides; any other argument that begins
// with "-" is an error, and an argument that is no option is ignored.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvex {

enum class CommandLineAction : unsigned char { run, showUsage, showVersion, refuse };

struct CommandLineChoice {
  CommandLineAction action = CommandLineAction::run;
  std::string refused;  // the argument refused, for the message
};

CommandLineChoice chooseAction(std::span<const std::string_view> arguments);

// The usage text, for standard output.
extern const std::string_view usageText;

// The one line for standard error when an argument is refused.
std::string refusalLine(std::string_view argument);

// The process exit status of a command line refused.
inline constexpr int commandLineRefused = 2;

}  // namespace quorvex
