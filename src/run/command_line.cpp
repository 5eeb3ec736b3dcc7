// Choosing what a command line asks for.
#include "run/command_line.hpp"

#include "basic/text_ops.hpp"

namespace quorvex {

const std::string_view usageText =
    "Usage: quorvex [-h | --help | /?] [-V | --version]\n"
    "\n"
    "Reads QUORVEX.CFG in the current directory, scans the mail program's\n"
    "activity log that it names over the configured window of days, and writes\n"
    "the plain and the ANSI area bulletin and NOTUSED.LST.\n"
    "Q stops the scan early; the bulletins are then written from what was counted.\n"
    "\n"
    "  -h, --help, /?  show this text\n"
    "  -V, --version   show the version\n"
    "\n"
    "Exit status: 0 for a normal end, 2 for a command line refused, otherwise the\n"
    "number of the failure reported. Failures and warnings also go to standard error.\n"
    "See quorvex(1) for the configuration file.\n";

CommandLineChoice chooseAction(std::span<const std::string_view> arguments) {
  for (std::string_view argument : arguments) {
    if (argument == "-h" || argument == "--help" || argument == "/?") {
      return {CommandLineAction::showUsage, {}};
    }
    if (argument == "-V" || argument == "--version") return {CommandLineAction::showVersion, {}};
    if (argument.starts_with('-')) return {CommandLineAction::refuse, std::string(argument)};
  }
  return {};
}

std::string refusalLine(std::string_view argument) {
  return "quorvex: unknown option '" + visibleText(argument) + "' (see quorvex --help)\n";
}

}  // namespace quorvex
