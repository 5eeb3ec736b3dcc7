// Whole runs that meet a host failure other than a full disk: too few file
// handles, no free inode, a signal from another process while a named new
// file is being written, a link planted in a sticky directory. Whatever
// happens, every output must be either its old file or its complete new
// one, a failure must name its file and its message, and no other file may
// be left in the board's directory.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board_logs.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;

const std::string& boardLog = smallBoardLog;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The board's log with its dates moved to today (and six days before), for
// runs on the real clock.
std::string boardLogOfToday() {
  auto dateOf = [](std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char date[16];
    std::strftime(date, sizeof date, "%m-%d-%y", &local);
    return std::string(date);
  };
  const std::time_t now = std::time(nullptr);
  std::string log = boardLog;
  log.replace(log.find("04-01-93"), 8, dateOf(now - std::time_t{6} * 24 * 3600));
  log.replace(log.find("04-07-93"), 8, dateOf(now));
  return log;
}

// Writes the configuration, the log and an old copy of every output. For a
// run on the real clock the log's dates end today.
void writeBoard(const fs::path& directory, bool realClock = false) {
  writeFile(directory / "QUORVEX.CFG", configText("MAIL.LOG", outputNames[0], outputNames[1], "8"));
  writeFile(directory / "MAIL.LOG", realClock ? boardLogOfToday() : boardLog);
  for (const std::string& name : outputNames) writeFile(directory / name, sentinelOf(name));
}

// Options for a run on the log's last day, or on the real clock for runs
// that libfaketime would disturb (it reports the file descriptors it fails
// to get).
ProgramOptions onTheDay(bool realClock = false) {
  ProgramOptions options;
  if (!realClock) options.fakeDate = "1993-04-07";
  return options;
}

using Outputs = std::array<std::string, 3>;

const Outputs& completeOutputs(bool realClock = false) {
  static const auto made = [](bool onRealClock) {
    TempDirectory dir;
    writeBoard(dir.path(), onRealClock);
    EXPECT_EQ(runProgram(dir.path(), onTheDay(onRealClock)).exitStatus, 0);
    Outputs files;
    for (std::size_t i = 0; i < files.size(); ++i) files[i] = dir.read(outputNames[i]);
    return files;
  };
  static const Outputs fake = made(false);
  static const Outputs real = made(true);
  return realClock ? real : fake;
}

// Returns what is wrong with the board after a run, or an empty string.
// Every output must be new up to some point and old after it, with no other
// file in the directory. Sets `fresh` to the number of new outputs.
std::string boardFault(const fs::path& directory, std::size_t& fresh, bool realClock = false) {
  const Outputs& complete = completeOutputs(realClock);
  fresh = 0;
  while (fresh < outputNames.size() &&
         readFile(directory / outputNames[fresh]) == complete[fresh]) {
    ++fresh;
  }
  for (std::size_t i = fresh; i < outputNames.size(); ++i) {
    if (readFile(directory / outputNames[i]) != sentinelOf(outputNames[i])) {
      return outputNames[i] + " is neither old nor new";
    }
  }
  std::set<std::string> board(outputNames.begin(), outputNames.end());
  board.insert({"QUORVEX.CFG", "MAIL.LOG"});
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!board.contains(name)) return "left behind: " + name;
  }
  return {};
}

// Whether the diagnostic is one line that names the failed file and shows
// the message.
bool namesAFile(const std::string& diagnostic, const std::string& message) {
  return diagnostic.starts_with("quorvex: ") &&
         diagnostic.find("): " + message) != std::string::npos &&
         diagnostic.find('\n') == diagnostic.size() - 1;
}

// However few file handles are available, the run must end normally with
// every output replaced by a new file (none truncated and rewritten in
// place), or with "Too many files" naming the file it could not open, the
// outputs not yet replaced still old byte for byte.
TEST(ResourceFaults, TooFewFileHandlesEndTheRunWithTheOldOutputsKept) {
#if defined(QUORVEX_SANITIZED)
  GTEST_SKIP() << "the sanitizers' checks need descriptors of their own, which the limit takes";
#endif
  bool endedNormally = false;
  bool refusedAnOutput = false;
  for (std::uint64_t limit = 5; limit <= 16; ++limit) {
    SCOPED_TRACE("RLIMIT_NOFILE " + std::to_string(limit));
    TempDirectory dir;
    writeBoard(dir.path(), true);
    std::vector<ino_t> before;
    for (const std::string& name : outputNames) {
      struct stat status {};
      ::stat((dir.path() / name).c_str(), &status);
      before.push_back(status.st_ino);
    }
    ProgramOptions options = onTheDay(true);
    options.openFilesLimit = limit;
    const ProgramRun run = runProgram(dir.path(), options);
    std::size_t fresh = 0;
    EXPECT_EQ(boardFault(dir.path(), fresh, true), "");
    if (run.exitStatus == 0) {
      endedNormally = true;
      EXPECT_EQ(fresh, outputNames.size());
      EXPECT_EQ(run.standardError, "");
      for (std::size_t i = 0; i < outputNames.size(); ++i) {
        struct stat status {};
        ::stat((dir.path() / outputNames[i]).c_str(), &status);
        EXPECT_NE(status.st_ino, before[i]) << outputNames[i] << " was written in place";
      }
      continue;
    }
    EXPECT_EQ(run.exitStatus, 67);
    EXPECT_TRUE(namesAFile(run.standardError, "Too many files")) << run.standardError;
    if (fresh < outputNames.size() &&
        run.standardError.starts_with("quorvex: " + outputNames[fresh] + " (")) {
      refusedAnOutput = true;
    }
  }
  EXPECT_TRUE(endedNormally) << "no run ended normally";
  EXPECT_TRUE(refusedAnOutput) << "no run was refused an output after its scan";
}

// On a file system with no free inode for a new file, with blocks to spare
// and with none, the run must fail with "Too many files" at the first
// output and keep every old file whole. With one free inode the run
// succeeds, since each replacement frees the old file's inode for the next.
TEST(ResourceFaults, NoInodeForANewFileEndsTheRunWithTheOldOutputsKept) {
  TempDirectory dir;
  const fs::path small = dir.path() / "SMALL";
  fs::create_directory(small);
  struct Case {
    const char* name;
    int freeInodes;
    bool full;
    int status;
  };
  const Case cases[] = {
      {"no inode left", 0, false, 67},
      {"no inode and no block left", 0, true, 67},
      {"one inode left", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The root directory, the configuration, the log, the three outputs and
    // the filler file take one inode each.
    const std::string options = "size=256k,nr_inodes=" + std::to_string(7 + c.freeInodes);
    const std::string result = inSmallFileSystem(small, options, [&]() -> std::string {
      writeBoard(small);
      {
        std::ofstream filler(small / "FILLER", std::ios::binary);
        const std::string block(4096, 'f');
        while (c.full && filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
      }
      const ProgramRun run = runProgram(small, onTheDay());
      fs::remove(small / "FILLER");
      std::size_t fresh = 0;
      std::string fault = boardFault(small, fresh);
      if (run.exitStatus != c.status) fault += " status " + std::to_string(run.exitStatus);
      if (c.status != 0 && (fresh != 0 || !namesAFile(run.standardError, "Too many files"))) {
        fault += " " + std::to_string(fresh) + " new, " + run.standardError;
      }
      return fault.empty() ? "ok" : fault;
    });
    if (result == "refused")
      GTEST_SKIP() << "no tmpfs mounts here (needs root or a user namespace)";
    EXPECT_EQ(result, "ok");
  }
}

// A signal from another process that ends the run while a named new file is
// being written (as on a file system without unnamed files, with writes
// slowed so that the signal arrives during one) must leave no temporary
// name behind, and every output must be old or completely new.
TEST(ResourceFaults, AnEndingSignalWhileANamedNewFileIsWrittenLeavesNothingBehind) {
  int endedBySignal = 0;
  for (const int signalNumber : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    for (int milliseconds = 40; milliseconds <= 400; milliseconds += 60) {
      SCOPED_TRACE(std::to_string(signalNumber) + " after " + std::to_string(milliseconds) + " ms");
      TempDirectory dir;
      writeBoard(dir.path());
      ProgramOptions options = onTheDay();
      options.preload = {heldStepsLibrary()};
      options.environment = {"QUORVEX_TEST_NO_UNNAMED_FILES=1", "QUORVEX_TEST_SLOW_WRITES_MS=40"};
      options.killAfter = std::chrono::milliseconds(milliseconds);
      options.killSignal = signalNumber;
      const ProgramRun run = runProgram(dir.path(), options);
      std::size_t fresh = 0;
      EXPECT_EQ(boardFault(dir.path(), fresh), "");
      if (run.endSignal == signalNumber) {
        ++endedBySignal;
      } else {
        EXPECT_EQ(run.exitStatus, 0);
      }
    }
  }
  EXPECT_GT(endedBySignal, 0);
}

// A symbolic link that another user planted in a world-writable sticky
// directory is not followed, whatever the host's own setting: a run as the
// user nobody fails to write the output the link names, which stays as it
// was. A link there that belongs to nobody itself is followed.
TEST(ResourceFaults, ALinkPlantedInAStickyDirectoryLeadsNoOutputAnywhere) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users and a run as nobody need root";
  const uid_t daemonUser = 1;
  const uid_t nobodyUser = 65534;
  for (const uid_t linkOwner : {daemonUser, nobodyUser}) {
    SCOPED_TRACE(linkOwner == nobodyUser ? "nobody's own link" : "another user's link");
    TempDirectory dir;
    writeBoard(dir.path());
    writeFile(dir.path() / "QUORVEX.CFG",
              configText("MAIL.LOG", "SHARED/BULLETIN.TXT", outputNames[1], "8"));
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    for (const std::string& name : outputNames) ::chmod((dir.path() / name).c_str(), 0666);
    const fs::path shared = dir.path() / "SHARED";
    fs::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    fs::create_symlink("../" + outputNames[0], shared / "BULLETIN.TXT");
    ASSERT_EQ(::lchown((shared / "BULLETIN.TXT").c_str(), linkOwner, 0), 0);
    ProgramOptions options = onTheDay();
    options.runAsNobody = true;
    const ProgramRun run = runProgram(dir.path(), options);
    if (linkOwner == nobodyUser) {
      EXPECT_EQ(run.exitStatus, 0);
      EXPECT_EQ(dir.read(outputNames[0]), completeOutputs()[0]);
    } else {
      EXPECT_EQ(run.exitStatus, 75);
      EXPECT_TRUE(namesAFile(run.standardError, "Path/File access error")) << run.standardError;
      EXPECT_EQ(dir.read(outputNames[0]), sentinelOf(outputNames[0]));
    }
    EXPECT_TRUE(fs::is_symlink(shared / "BULLETIN.TXT"));
  }
}

}  // namespace
}  // namespace quorvex::testing
