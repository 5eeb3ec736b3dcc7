// What a command line asks for: the options in any order with other
// arguments, the first option deciding, everything else that begins with
// "-" refused.
#include "run/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace quorvex {
namespace {

TEST(CommandLine, TheFirstOptionDecides) {
  using A = CommandLineAction;
  struct Case {
    std::vector<std::string_view> arguments;
    A action;
    std::string refused;
  };
  const Case cases[] = {
      {{}, A::run, ""},
      {{"BBS", "extra"}, A::run, ""},
      {{"-h"}, A::showUsage, ""},
      {{"--help"}, A::showUsage, ""},
      {{"/?"}, A::showUsage, ""},
      {{"-V"}, A::showVersion, ""},
      {{"--version"}, A::showVersion, ""},
      {{"ignored", "--version", "--help"}, A::showVersion, ""},
      {{"--help", "--bogus"}, A::showUsage, ""},
      {{"--bogus", "--help"}, A::refuse, "--bogus"},
      {{"-"}, A::refuse, "-"},
      {{"--"}, A::refuse, "--"},
      {{"-v"}, A::refuse, "-v"},
      {{"-help"}, A::refuse, "-help"},
      {{"--HELP"}, A::refuse, "--HELP"},
      {{"/h"}, A::run, ""},  // a path, not an option
  };
  for (const Case& c : cases) {
    const CommandLineChoice choice = chooseAction(c.arguments);
    EXPECT_EQ(choice.action, c.action) << testing::PrintToString(c.arguments);
    EXPECT_EQ(choice.refused, c.refused) << testing::PrintToString(c.arguments);
  }
}

TEST(CommandLine, TheRefusalNamesTheArgumentVisiblyAndPointsToHelp) {
  EXPECT_EQ(refusalLine("--bogus"), "quorvex: unknown option '--bogus' (see quorvex --help)\n");
  // A control byte of the argument as '?', so that none reaches the terminal.
  EXPECT_EQ(refusalLine("-\x1b]0;X\x07\tY\x7f"),
            "quorvex: unknown option '-?]0;X??Y?' (see quorvex --help)\n");
}

}  // namespace
}  // namespace quorvex
