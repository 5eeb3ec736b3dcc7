// The table of options and further outputs against what a user meets:
// every option is in the usage text and in the manual page; every output's
// option is read from the command line and from quorvex.conf, and a run
// writes its file either way.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/command_line.hpp"
#include "run/option_table.hpp"
#include "run/output_table.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

const std::string boardLog =
    "04-01-93 Mail run\r\n"
    "Messages exported : 5 in GENERAL\r\n"
    "04-07-93 Mail run\r\n"
    "Messages exported : 3 in SYSOP\r\n"
    "Messages exported : 0 in QUIET\r\n";

std::string manualPage() {
  std::ifstream file(QUORVEX_MANUAL, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// A long option as roff writes it: each '-' escaped.
std::string roffOption(const OptionRow& row) {
  std::string written = "\\-\\-";
  for (const char c : row.name) written += c == '-' ? std::string("\\-") : std::string(1, c);
  if (row.takesValue()) written += "=";
  return written;
}

std::string fileNameOf(const FurtherOutput& output) {
  return "OUT-" + std::string(output.option) + ".FILE";
}

TEST(OutputTable, EveryOptionIsInTheUsageTextAndTheManualPage) {
  const std::string manual = manualPage();
  ASSERT_FALSE(manual.empty()) << QUORVEX_MANUAL;
  for (const OptionRow& row : optionRows()) {
    std::string usage = "--" + std::string(row.name);
    if (row.takesValue()) usage += "=" + std::string(row.valueName);
    EXPECT_NE(usageText.find(usage), std::string_view::npos) << usage;
    EXPECT_NE(manual.find(roffOption(row)), std::string::npos) << roffOption(row);
  }
}

// A row that takes another's name or letter would never be read.
TEST(OutputTable, NoTwoOptionsShareANameOrALetter) {
  std::set<std::string_view> names;
  std::set<char> letters;
  for (const OptionRow& row : optionRows()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    if (row.letter != 0) {
      EXPECT_TRUE(letters.insert(row.letter).second) << row.letter;
    }
  }
}

TEST(OutputTable, EveryOutputIsReadAndWritesItsFile) {
  // The history bulletins are written from a store.
  std::vector<std::string> arguments = {"--history=HISTORY.DB"};
  std::string optionsFile = "# every further output\nhistory = HISTORY.DB\n";
  for (const FurtherOutput& output : furtherOutputs()) {
    const std::string argument = "--" + std::string(output.option) + "=" + fileNameOf(output);
    const std::vector<std::string_view> one = {argument};
    const CommandLine line = readCommandLine(one);
    ASSERT_EQ(line.action, CommandLineAction::run) << line.problem;
    EXPECT_EQ(pathOf(output, line.options), fileNameOf(output));
    arguments.push_back(argument);
    optionsFile += std::string(output.option) + " = " + fileNameOf(output) + "\n";
  }

  TempDirectory byCommandLine;
  TempDirectory byOptionsFile;
  for (const TempDirectory* board : {&byCommandLine, &byOptionsFile}) {
    board->write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
    board->write("MAIL.LOG", boardLog);
  }
  byOptionsFile.write("quorvex.conf", optionsFile);
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  options.furtherArguments = arguments;
  ASSERT_EQ(runProgram(byCommandLine.path(), options).exitStatus, 0);
  options.furtherArguments.clear();
  ASSERT_EQ(runProgram(byOptionsFile.path(), options).exitStatus, 0);
  for (const FurtherOutput& output : furtherOutputs()) {
    for (const TempDirectory* board : {&byCommandLine, &byOptionsFile}) {
      ASSERT_TRUE(board->exists(fileNameOf(output))) << output.option;
      EXPECT_NE(board->read(fileNameOf(output)).find("GENERAL"), std::string::npos)
          << output.option;
    }
  }
}

}  // namespace
}  // namespace quorvex::testing
