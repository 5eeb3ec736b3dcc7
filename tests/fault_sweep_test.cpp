// The whole program under every file-size limit from 0 bytes to one past its
// largest output. The run writes the plain bulletin, the ANSI bulletin and
// NOTUSED.LST in that order, each through the 512-byte buffer to a new file
// that replaces the old one when it is closed; a limit of N bytes must
// either let the run end normally with all three new, or end it with "Disk
// full" (exit status 61) in the first file longer than N, which then keeps
// its old content as the files after it do, the files before it new, and
// no other file in the directory. Standard error holds nothing on a normal
// end and one line naming the file on a failed one; no signal may end the
// run. The runs go several at a time, in memory where the system allows
// (flushing to the disk is then free); each has its own directory and its
// outcome is checked against the limit alone, so the sweep is the same
// whatever the order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

// Twelve areas in a window of 8 days: two removed from service, five without
// exports, and an older date whose exports are passed over.
const std::string sweepLog =
    "03-30-93 22:00 Mail run\r\n"
    "Messages exported : 40 in OLDAREA\r\n"
    "04-01-93 22:00 Mail run\r\n"
    "Messages exported : 12 in GENERAL\r\n"
    "Messages exported : 7 in LOCAL\r\n"
    "Messages exported : 0 in NETMAIL\r\n"
    "Messages exported : 3 in SYSOP\r\n"
    "Messages exported : 0 in TEST\r\n"
    "Messages exported : 9 in CHAT\r\n"
    "04-03-93 22:00 Mail run\r\n"
    "Messages exported : 4 in FILES\r\n"
    "Messages exported : 0 in ADS\r\n"
    "04-05-93 22:00 Mail run\r\n"
    "Messages exported : 2 in SYSOP\r\n"
    "04-07-93 22:00 Mail run\r\n"
    "Messages exported : 5 in GENERAL\r\n"
    "Messages exported : 6 in LOCAL\r\n"
    "Messages exported : 0 in NETMAIL\r\n"
    "Messages exported : 1 in FILES\r\n"
    "Messages exported : 0 in TEST\r\n"
    "Messages exported : 0 in ADS\r\n"
    "Messages exported : 8 in DOS\r\n"
    "Messages exported : 0 in WANTED\r\n"
    "Messages exported : 11 in WINDOWS\r\n"
    "Messages exported : 0 in HAMRADIO\r\n";

struct Limit {
  std::uint64_t bytes = 0;
  bool ignoreSignal = true;  // SIGXFSZ ignored from outside, or left to the program
};

ProgramRun runLimited(const std::optional<Limit>& limit, TempDirectory& dir) {
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", outputNames[0], outputNames[1], "8"));
  dir.write("MAIL.LOG", sweepLog);
  for (const std::string& name : outputNames) dir.write(name, sentinelOf(name));
  ProgramOptions options;
  options.fakeDate = "1993-04-07";
  if (limit) {
    options.fileSizeLimit = limit->bytes;
    options.ignoreFileSizeSignal = limit->ignoreSignal;
  }
  return runProgram(dir.path(), options);
}

bool isUpperHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// The redirected stream ends with exactly one report: a line end, the line
// and a line end.
bool endsWithOneReport(const std::string& stream, const std::string& message) {
  const std::string head = "\r\n" + message + " in module QUORVEX  at address ";
  const std::size_t length = head.size() + 9 + 2;
  if (stream.size() < length) return false;
  const std::string tail = stream.substr(stream.size() - length);
  if (!tail.starts_with(head) || !tail.ends_with("\r\n")) return false;
  for (std::size_t i = 0; i < 9; ++i) {
    const char c = tail[head.size() + i];
    if (i == 4 ? c != ':' : !isUpperHex(c)) return false;
  }
  return stream.find(" in module QUORVEX ") == stream.size() - length + message.size() + 2;
}

// What is wrong with the run under the limit; empty when nothing is.
std::string faultOf(const Limit& limit, const std::array<std::string, 3>& complete) {
  TempDirectory dir(memoryBackedBase());
  const ProgramRun run = runLimited(limit, dir);
  const std::string where = "limit " + std::to_string(limit.bytes) +
                            (limit.ignoreSignal ? "" : " (SIGXFSZ left to the program)") + ": ";
  if (run.endSignal != 0) return where + "ended by signal " + std::to_string(run.endSignal);
  std::size_t failing = 0;
  while (failing < complete.size() && complete[failing].size() <= limit.bytes) ++failing;
  const std::string& diagnostic = run.standardError;
  const bool namesTheFile = failing < complete.size() &&
                            diagnostic.starts_with("quorvex: " + outputNames[failing] + " (") &&
                            diagnostic.ends_with("): Disk full (File too large)\n") &&
                            diagnostic.find('\n') == diagnostic.size() - 1;
  if (failing == complete.size() ? !diagnostic.empty() : !namesTheFile) {
    return where + "standard error: " + diagnostic;
  }
  if (failing == complete.size()) {
    if (run.exitStatus != 0) return where + "exit status " + std::to_string(run.exitStatus);
    if (run.standardOutput.find(" in module QUORVEX ") != std::string::npos) {
      return where + "a report on a normal end: " + run.standardOutput;
    }
  } else {
    if (run.exitStatus != 61) return where + "exit status " + std::to_string(run.exitStatus);
    if (!endsWithOneReport(run.standardOutput, "Disk full")) {
      return where + "no single Disk full report at the end of: " + run.standardOutput;
    }
  }
  for (std::size_t i = 0; i < complete.size(); ++i) {
    const std::string held = dir.read(outputNames[i]);
    const std::string expected = i < failing ? complete[i] : sentinelOf(outputNames[i]);
    if (held != expected) {
      return where + outputNames[i] + " holds " + std::to_string(held.size()) +
             " bytes that are not the expected " + std::to_string(expected.size());
    }
  }
  std::set<std::string> expectedNames(outputNames.begin(), outputNames.end());
  expectedNames.insert({"QUORVEX.CFG", "MAIL.LOG"});
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (!expectedNames.contains(name)) return where + "left behind: " + name;
  }
  return {};
}

TEST(FaultSweep, EveryFileSizeLimitEndsWithNewFilesOrDiskFullAndTheOldFromTheFirstLongerOne) {
  TempDirectory reference;
  const ProgramRun unlimited = runLimited(std::nullopt, reference);
  ASSERT_EQ(unlimited.exitStatus, 0);
  ASSERT_EQ(unlimited.standardError, "");
  std::array<std::string, 3> complete;
  for (std::size_t i = 0; i < complete.size(); ++i) complete[i] = reference.read(outputNames[i]);
  // The plain bulletin crosses the 512-byte buffer, so that a write-out
  // inside a line is swept as well as the one at closing.
  ASSERT_GT(complete[0].size(), 512U);
  ASSERT_GT(complete[1].size(), complete[0].size());
  ASSERT_GT(complete[2].size(), 200U);
  ASSERT_NE(complete[2].find("NETMAIL  has exported 0 messages for 8 days. As of 04-07-1993\r\n"),
            std::string::npos);

  const std::uint64_t largest =
      std::max({complete[0].size(), complete[1].size(), complete[2].size()});
  std::vector<Limit> limits;
  for (std::uint64_t bytes = 0; bytes <= largest + 1; ++bytes) limits.push_back({bytes, true});
  // A few with SIGXFSZ at its default action: the program ignores it itself.
  // Not below 32 bytes: libfaketime writes a semaphore of that size before
  // the program starts.
  for (std::uint64_t bytes : {std::uint64_t{32}, std::uint64_t{512}, complete[0].size() / 2,
                              complete[0].size() + 1, complete[2].size() / 2}) {
    limits.push_back({bytes, false});
  }

  std::vector<std::string> faults(limits.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(2U, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < limits.size();) {
        try {
          faults[i] = faultOf(limits[i], complete);
        } catch (const std::exception& e) {
          faults[i] = "limit " + std::to_string(limits[i].bytes) + ": " + e.what();
        }
      }
    });
  }
  for (std::thread& worker : pool) worker.join();

  std::size_t reported = 0;
  for (const std::string& fault : faults) {
    if (!fault.empty() && ++reported <= 10) ADD_FAILURE() << fault;
  }
  EXPECT_EQ(reported, 0U) << "runs with a fault";
  RecordProperty("faults_injected", static_cast<int>(limits.size()));
  std::cout << "file-size sweep: " << limits.size() << " runs, outputs of " << complete[0].size()
            << ", " << complete[1].size() << " and " << complete[2].size() << " bytes\n";
}

}  // namespace
}  // namespace quorvex::testing
