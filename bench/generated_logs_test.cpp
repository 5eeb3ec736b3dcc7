// Logs of every format written by the generator, read by the whole program
// on the exact steps and on each block build: the same stream, bulletins
// and NOTUSED.LST, with every line inside the window and with most of the
// log before it.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "log_generator.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

struct Outputs {
  ProgramRun run;
  std::string plain;
  std::string ansi;
  std::string unused;
};

Outputs runOnTier(const TempDirectory& dir, const std::string& format, const char* tier) {
  ProgramOptions options;
  options.fakeDate = "2027-01-03";
  options.environment = {"TZ=JST-9", std::string("QUORVEX_SCAN_TIER=") + tier};
  options.arguments = "--log-format=" + format;
  options.furtherArguments = {"--count=all"};
  Outputs outputs;
  outputs.run = runProgram(dir.path(), options);
  outputs.plain = dir.read("B.TXT");
  outputs.ansi = dir.read("B.ANS");
  outputs.unused = dir.read("NOTUSED.LST");
  return outputs;
}

TEST(GeneratedLogs, EveryFormatReadsAlikeOnEveryTier) {
  for (const char* format : {"hpt", "sbbsecho", "squish", "crashmail", "enigma"}) {
    SCOPED_TRACE(format);
    bench::LogOptions log;
    ASSERT_TRUE(bench::tosserFormatNamed(format, log.format));
    log.size = 600000;
    log.end = {2027, 1, 3};
    log.spanDays = 20;
    for (const char* days : {"30", "5"}) {
      SCOPED_TRACE(std::string("window of ") + days + " days");
      TempDirectory dir(memoryBackedBase());
      dir.write("QUORVEX.CFG", configText("LOG", "B.TXT", "B.ANS", days));
      const int fd = ::open((dir.path() / "LOG").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0);
      bench::LogSummary summary;
      ASSERT_TRUE(bench::writeLog(log, fd, summary));
      ::close(fd);
      const Outputs exact = runOnTier(dir, format, "exact");
      ASSERT_EQ(exact.run.exitStatus, 0) << exact.run.standardError;
      for (const char* tier : {"plain", "avx2"}) {
        SCOPED_TRACE(tier);
        const Outputs blocks = runOnTier(dir, format, tier);
        EXPECT_EQ(blocks.run.exitStatus, 0);
        EXPECT_EQ(blocks.run.standardOutput, exact.run.standardOutput);
        EXPECT_EQ(blocks.run.standardError, exact.run.standardError);
        EXPECT_EQ(blocks.plain, exact.plain);
        EXPECT_EQ(blocks.ansi, exact.ansi);
        EXPECT_EQ(blocks.unused, exact.unused);
      }
    }
  }
}

}  // namespace
}  // namespace quorvex::testing
