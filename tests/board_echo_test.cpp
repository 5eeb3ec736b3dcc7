// The board's own outputs in whole runs of the program: the bulletin in pipe
// and Ctrl-A codes beside the ANSI one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

const std::string boardLog =
    "04-06-93 Mail run\r\n"
    "Messages exported : 20 in LOCAL\r\n"
    "Messages exported : 9 in A|15|B\r\n"
    "04-07-93 Mail run\r\n"
    "Messages exported : 12 in GENERAL\r\n";

// A file's characters without its codes: ESC [ ... m, and in a file of
// that kind |NN or byte 1 and one character.
enum class Codes { ansi, pipe, ctrlA };
std::string withoutCodes(const std::string& bytes, Codes codes) {
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    if (bytes[k] == '\x1b') {
      k = bytes.find('m', k);
    } else if (codes == Codes::pipe && bytes[k] == '|') {
      k += 2;
    } else if (codes == Codes::ctrlA && bytes[k] == '\x01') {
      ++k;
    } else {
      text += bytes[k];
    }
  }
  return text;
}

TEST(BoardCodeRuns, PipeAndCtrlAFilesHoldTheAnsiBulletinsText) {
  TempDirectory directory;
  directory.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
  directory.write("MAIL.LOG", boardLog);
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  options.furtherArguments = {"--pipe=BULLETIN.PIP", "--ctrl-a", "BULLETIN.CTA"};
  const ProgramRun run = runProgram(directory.path(), options);
  ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  std::string ansi = withoutCodes(directory.read("BULLETIN.ANS"), Codes::ansi);
  EXPECT_NE(ansi.find("A|15|B"), std::string::npos);
  EXPECT_EQ(withoutCodes(directory.read("BULLETIN.CTA"), Codes::ctrlA), ansi);
  for (char& c : ansi) {
    if (c == '|') c = '\xb3';
  }
  EXPECT_EQ(withoutCodes(directory.read("BULLETIN.PIP"), Codes::pipe), ansi);
}

TEST(BoardCodeRuns, APipeFileOverTheLogIsRefused) {
  TempDirectory directory;
  directory.write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
  directory.write("MAIL.LOG", boardLog);
  for (const char* option : {"--pipe=MAIL.LOG", "--ctrl-a=MAIL.LOG"}) {
    ProgramOptions options;
    options.fakeDate = "1993-04-07";
    options.furtherArguments = {option};
    const ProgramRun run = runProgram(directory.path(), options);
    EXPECT_EQ(run.exitStatus, 55) << option;
    EXPECT_EQ(directory.read("MAIL.LOG"), boardLog);
    EXPECT_FALSE(directory.exists("BULLETIN.TXT"));
  }
}

}  // namespace
}  // namespace quorvex::testing
