// Runs the whole program under every file-size limit from 0 bytes to one
// past its largest output, and again with each system call of the steps
// that replace an output made to fail in turn. The run writes the plain
// bulletin, the ANSI bulletin and NOTUSED.LST in that order, each through
// the 512-byte buffer to a new file that replaces the old one when it is
// closed. Under a limit of N bytes the run must either end normally with
// all three files new, or end with "Disk full" (exit status 61) in the
// first file longer than N. That file and the ones after it then keep their
// old contents, the ones before it are new, and no other file is left in
// the directory. Standard error is empty after a normal end and holds one
// line naming the file after a failure; no run may end by a signal. The
// runs go several at a time, in memory where the system allows it (so that
// syncing to disk costs nothing). Each run has its own directory and its
// outcome is checked against its limit alone, so the result does not depend
// on the order of the runs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

// Twelve areas in a window of 8 days: two removed from service, five without
// exports, and an older date whose exports fall before the window.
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

ProgramRun runLimited(const std::optional<Limit>& limit, TempDirectory& dir,
                      ProgramOptions options = {}) {
  dir.write("QUORVEX.CFG", configText("MAIL.LOG", outputNames[0], outputNames[1], "8"));
  dir.write("MAIL.LOG", sweepLog);
  for (const std::string& name : outputNames) dir.write(name, sentinelOf(name));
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

// Whether the redirected output ends with exactly one failure report: a
// line end, the report line and a line end.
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

// Returns what is wrong with the run under the limit, or an empty string.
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

ino_t inodeOf(const TempDirectory& dir, const std::string& name) {
  struct stat status {};
  return ::stat((dir.path() / name).c_str(), &status) == 0 ? status.st_ino : 0;
}

// Runs the checks spread over the machine's processors and returns their
// faults in the order of the checks.
std::vector<std::string> inParallel(const std::vector<std::function<std::string()>>& checks) {
  std::vector<std::string> faults(checks.size());
  std::atomic<std::size_t> next{0};
  const unsigned workers = std::max(2U, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next.fetch_add(1)) < checks.size();) {
        try {
          faults[i] = checks[i]();
        } catch (const std::exception& e) {
          faults[i] = e.what();
        }
      }
    });
  }
  for (std::thread& worker : pool) worker.join();
  return faults;
}

// Returns what is wrong with a run that may have failed at any point, or an
// empty string. The run must end without a signal: either normally, with
// every output new and nothing on standard error, or with one failure
// report, its exit status and one line on standard error that names a file
// and shows the report's message and the host's reason. The outputs must be
// new up to some point and old after it, with no other file left behind. A
// new output must be a new file, unless writing in place is allowed (when
// a directory refuses to create a file for lack of permission).
std::string outcomeFault(const ProgramRun& run, const TempDirectory& dir,
                         const std::array<std::string, 3>& complete,
                         const std::array<ino_t, 3>& inodesBefore, bool inPlaceAllowed) {
  if (run.endSignal != 0) return "ended by signal " + std::to_string(run.endSignal);
  std::size_t fresh = 0;
  while (fresh < complete.size() && dir.read(outputNames[fresh]) == complete[fresh]) {
    if (!inPlaceAllowed && inodeOf(dir, outputNames[fresh]) == inodesBefore[fresh]) {
      return outputNames[fresh] + " was written in place";
    }
    ++fresh;
  }
  for (std::size_t i = fresh; i < complete.size(); ++i) {
    if (dir.read(outputNames[i]) != sentinelOf(outputNames[i])) {
      return outputNames[i] + " is neither old nor new";
    }
  }
  std::set<std::string> expectedNames(outputNames.begin(), outputNames.end());
  expectedNames.insert({"QUORVEX.CFG", "MAIL.LOG"});
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (!expectedNames.contains(name)) return "left behind: " + name;
  }
  if (run.exitStatus == 0) {
    if (fresh != complete.size()) return "a normal end with old outputs";
    if (!run.standardError.empty()) return "standard error: " + run.standardError;
    return {};
  }
  const std::string& stream = run.standardOutput;
  const std::size_t report = stream.rfind(" in module QUORVEX ");
  const std::size_t start = stream.rfind("\r\n", report) + 2;
  if (report == std::string::npos || start < 2) return "no report in: " + stream;
  const std::string message = stream.substr(start, report - start);
  if (!endsWithOneReport(stream, message)) return "not one report at the end of: " + stream;
  const std::string& diagnostic = run.standardError;
  if (!diagnostic.starts_with("quorvex: ") || diagnostic.find('\n') != diagnostic.size() - 1 ||
      diagnostic.find(": " + message) == std::string::npos) {
    return "standard error: " + diagnostic + " for the report " + message;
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
  // A few runs with SIGXFSZ at its default action, to show that the program
  // ignores it itself. None below 32 bytes, because libfaketime writes a
  // semaphore file of that size before the program starts.
  for (std::uint64_t bytes : {std::uint64_t{32}, std::uint64_t{512}, complete[0].size() / 2,
                              complete[0].size() + 1, complete[2].size() / 2}) {
    limits.push_back({bytes, false});
  }

  std::vector<std::function<std::string()>> checks;
  for (const Limit& limit : limits) {
    checks.push_back([limit, &complete]() -> std::string {
      try {
        return faultOf(limit, complete);
      } catch (const std::exception& e) {
        return "limit " + std::to_string(limit.bytes) + ": " + e.what();
      }
    });
  }
  const std::vector<std::string> faults = inParallel(checks);

  std::size_t reported = 0;
  for (const std::string& fault : faults) {
    if (!fault.empty() && ++reported <= 10) ADD_FAILURE() << fault;
  }
  EXPECT_EQ(reported, 0U) << "runs with a fault";
  RecordProperty("faults_injected", static_cast<int>(limits.size()));
  std::cout << "file-size sweep: " << limits.size() << " runs, outputs of " << complete[0].size()
            << ", " << complete[1].size() << " and " << complete[2].size() << " bytes\n";
}

// The system calls that create, write, sync, link and rename a new output,
// those that copy its attributes from the old one, and the opening of every
// file, each with the errors it is made to fail with.
const std::map<std::string, std::vector<std::string>> refusedCalls = {
    {"openat", {"EMFILE", "ENOSPC", "EIO", "ENOMEM", "EACCES"}},
    {"write", {"ENOSPC", "EIO", "EFBIG"}},
    {"fsync", {"EIO", "ENOSPC"}},
    {"linkat", {"ENOSPC", "EIO", "EMLINK"}},
    {"renameat", {"EIO", "ENOSPC", "EACCES"}},
    {"fchmod", {"EPERM"}},
    {"fchown", {"EPERM"}},
    {"fsetxattr", {"EPERM"}},
};

// For each kind of call: how many the run makes in all and the index of the
// first one the program itself makes. The files that the loader and
// libfaketime open before the program first looks at the root directory
// are left out.
struct CallCounts {
  std::map<std::string, int> first;
  std::map<std::string, int> total;
};

CallCounts callsOf(const std::string& trace) {
  CallCounts counts;
  std::istringstream lines(trace);
  bool programStarted = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(0, line.find('('));
    if (!refusedCalls.contains(name)) continue;
    if (!programStarted && line.starts_with("openat(AT_FDCWD, \"/\",")) {
      programStarted = true;
      for (const auto& [call, errors] : refusedCalls) counts.first[call] = counts.total[call] + 1;
    }
    ++counts.total[name];
  }
  return counts;
}

bool tracerWorks() {
  TempDirectory dir;
  ProgramOptions options;
  options.wrapper = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=none"};
  options.arguments = "--version";
  try {
    return runProgram(dir.path(), options).exitStatus == 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Makes every system call of the replacing steps (and every opening of a
// file) fail in turn, with the errors of a full disk, a disk error, a
// missing permission or a lack of file handles or memory. The run must end
// normally with every output new, or with one failure that names the file
// and the host's reason; the outputs before that file are new and the ones
// after it old, byte for byte, with nothing else left in the directory, and
// no signal ends the run. This is checked both with unnamed temporary files
// and with named ones (as on a file system without unnamed files). A failed
// call that copies attributes changes nothing.
TEST(FaultSweep, EveryRefusedSystemCallOfAReplacementKeepsEveryOutputOldOrWhole) {
#if defined(QUORVEX_SANITIZED)
  GTEST_SKIP() << "the sanitizers' runtime makes system calls of its own among the program's";
#endif
  if (!tracerWorks()) GTEST_SKIP() << "strace is missing or may not trace processes here";
  TempDirectory reference;
  const ProgramRun unlimited = runLimited(std::nullopt, reference);
  ASSERT_EQ(unlimited.exitStatus, 0);
  std::array<std::string, 3> complete;
  for (std::size_t i = 0; i < complete.size(); ++i) complete[i] = reference.read(outputNames[i]);

  std::string names;
  for (const auto& [call, errors] : refusedCalls) names += (names.empty() ? "" : ",") + call;
  std::vector<std::function<std::string()>> checks;
  for (const bool unnamed : {true, false}) {
    ProgramOptions traced;
    traced.fakeDate = "1993-04-07";
    if (!unnamed) {
      traced.preload = {heldStepsLibrary()};
      traced.environment = {"QUORVEX_TEST_NO_UNNAMED_FILES=1"};
    }
    TempDirectory counted(memoryBackedBase());
    const std::filesystem::path traceFile = counted.path() / "TRACE";
    ProgramOptions counting = traced;
    counting.wrapper = {"strace", "-qq", "-o", traceFile.string(), "-e", "trace=" + names};
    runLimited(std::nullopt, counted, counting);
    std::ifstream in(traceFile);
    std::ostringstream trace;
    trace << in.rdbuf();
    const CallCounts counts = callsOf(trace.str());
    ASSERT_GT(counts.total.at("renameat"), 2) << trace.str();
    for (const auto& [call, errors] : refusedCalls) {
      const int first = counts.first.contains(call) ? counts.first.at(call) : 1;
      const int total = counts.total.contains(call) ? counts.total.at(call) : 0;
      for (int n = first; n <= total; ++n) {
        for (const std::string& error : errors) {
          ProgramOptions options = traced;
          // strace injects errors only into calls it traces, so the call is
          // traced, with the trace sent to /dev/null.
          options.wrapper = {
              "strace", "-qq",
              "-o",     "/dev/null",
              "-e",     "trace=" + call,
              "-e",     "inject=" + call + ":error=" + error + ":when=" + std::to_string(n)};
          const std::string what = std::string(unnamed ? "" : "named, ") + call + " " +
                                   std::to_string(n) + " refused with " + error + ": ";
          const bool inPlaceAllowed = error == "EACCES" && call == "openat";
          checks.push_back([options, what, inPlaceAllowed, &complete] {
            TempDirectory dir(memoryBackedBase());
            // Write the old outputs here before the run (runLimited writes
            // them again) to record their inodes.
            for (const std::string& name : outputNames) dir.write(name, sentinelOf(name));
            std::array<ino_t, 3> before{};
            for (std::size_t i = 0; i < before.size(); ++i)
              before[i] = inodeOf(dir, outputNames[i]);
            const ProgramRun run = runLimited(std::nullopt, dir, options);
            const std::string fault = outcomeFault(run, dir, complete, before, inPlaceAllowed);
            return fault.empty() ? fault : what + fault;
          });
        }
      }
    }
  }
  std::size_t reported = 0;
  for (const std::string& fault : inParallel(checks)) {
    if (!fault.empty() && ++reported <= 10) ADD_FAILURE() << fault;
  }
  EXPECT_EQ(reported, 0U) << "runs with a fault";
  std::cout << "refused system calls: " << checks.size() << " runs\n";
}

}  // namespace
}  // namespace quorvex::testing
