// Whole runs on a busy board with 1000 areas, so that the bulletins are tens
// of kilobytes: callers read the bulletins while runs replace them, runs are
// killed at random moments, several runs start at once in one directory,
// and a small file system fills up. Every output is always whole, old or
// new, and no other file stays in the directory.
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;

// 1000 areas over four days; every tenth area exports nothing, so that
// NOTUSED.LST has lines too. The variant changes every count.
std::string busyLog(int variant) {
  std::string log;
  for (int day = 20; day <= 23; ++day) {
    log += "12-" + std::to_string(day) + "-26 22:00 Mail run\r\n";
    for (int area = 0; area < 1000; ++area) {
      // Areas divisible by ten stay at 0 in both variants; the others fall in 1 to 50. Area 1 on
      // day 20 gives (7 + 20) % 50 + 1 = 28 in variant 0 and (7 + 20 + 13) % 50 + 1 = 41 in
      // variant 1.
      const int count = area % 10 == 0 ? 0 : (area * 7 + day + variant * 13) % 50 + 1;
      char name[16];
      std::snprintf(name, sizeof name, "AREA%04d", area);
      log += "Messages exported : " + std::to_string(count) + " in " + name + "\r\n";
    }
  }
  return log;
}

using Outputs = std::array<std::string, 3>;

ProgramOptions onTheDay() {
  ProgramOptions options;
  // The faked date is the last day busyLog writes, so the result does not depend on the day the
  // tests are run.
  options.fakeDate = "2026-12-23";
  return options;
}

void writeBoard(const fs::path& directory, int variant) {
  // Each stream is a temporary that is closed at the end of its statement, so both files are
  // complete before a run can start.
  std::ofstream(directory / "QUORVEX.CFG", std::ios::binary)
      << configText("MAIL.LOG", outputNames[0], outputNames[1], "7");
  std::ofstream(directory / "MAIL.LOG", std::ios::binary) << busyLog(variant);
}

// A file that cannot be opened reads as an empty string, so the reading caller would notice a
// missing bulletin as one that is not whole.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The outputs of an undisturbed run of the variant.
const Outputs& completeOutputs(int variant) {
  // The first call makes both variants, each in its own directory; later calls only hand out
  // references. The tests call this before they start threads or fork, so the extra runs never
  // overlap with what they measure.
  static const std::array<Outputs, 2> complete = [] {
    std::array<Outputs, 2> made;
    for (std::size_t v = 0; v < made.size(); ++v) {
      TempDirectory dir;
      writeBoard(dir.path(), static_cast<int>(v));
      EXPECT_EQ(runProgram(dir.path(), onTheDay()).exitStatus, 0);
      for (std::size_t i = 0; i < made[v].size(); ++i) made[v][i] = dir.read(outputNames[i]);
    }
    // These checks keep the comparisons meaningful: the bulletin must be long enough for a partial
    // one to show, and the two variants must differ so that old can be told from new.
    EXPECT_GT(made[0][0].size(), 20000U);
    EXPECT_NE(made[0][0], made[1][0]);
    EXPECT_NE(made[0][2], "");
    return made;
  }();
  return complete[static_cast<std::size_t>(variant)];
}

// The entries of the directory that are not the board's own files.
std::vector<std::string> strayEntries(const fs::path& directory) {
  std::set<std::string> board(outputNames.begin(), outputNames.end());
  board.insert({"QUORVEX.CFG", "MAIL.LOG"});
  std::vector<std::string> stray;
  for (const auto& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!board.contains(name)) stray.push_back(name);
  }
  return stray;
}

TEST(BusyBoard, ACallerReadingTheBulletinsSeesOnlyWholeOldOrNewFiles) {
  TempDirectory dir;
  writeBoard(dir.path(), 0);
  // Puts whole outputs in place before the caller starts, so its first reads do not meet missing
  // files.
  ASSERT_EQ(runProgram(dir.path(), onTheDay()).exitStatus, 0);
  std::array<std::set<std::string>, 3> whole;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    whole[i] = {completeOutputs(0)[i], completeOutputs(1)[i]};
  }

  std::atomic<bool> running{true};
  std::atomic<long> polls{0};
  // Only the caller thread touches this until it is joined, so it needs no lock. It keeps at most
  // five entries.
  std::vector<std::string> seen;  // what was not whole
  std::thread caller([&] {
    for (std::size_t i = 0; running; i = (i + 1) % whole.size()) {
      const std::string bytes = readFile(dir.path() / outputNames[i]);
      ++polls;
      if (!whole[i].contains(bytes) && seen.size() < 5) {
        seen.push_back(outputNames[i] + " of " + std::to_string(bytes.size()) + " bytes");
      }
    }
  });
  constexpr int runs = 20;
  for (int run = 1; run <= runs; ++run) {
    // The directory starts with variant 0 and run 1 writes variant 1, so each run replaces the
    // outputs with those of the other variant.
    writeBoard(dir.path(), run % 2);
    EXPECT_EQ(runProgram(dir.path(), onTheDay()).exitStatus, 0);
  }
  running = false;
  caller.join();
  EXPECT_EQ(seen, std::vector<std::string>{});
  EXPECT_EQ(strayEntries(dir.path()), std::vector<std::string>{});
  std::cout << "caller: " << polls << " reads of the outputs during " << runs << " runs\n";
}

TEST(BusyBoard, ARunKilledAtAnyMomentLeavesEveryOutputWhole) {
  const Outputs& complete = completeOutputs(0);
  // Taken after completeOutputs, so that its runs are not counted. The measured time does include
  // making and removing the directory, which stretches it a little beyond the run itself.
  const auto started = std::chrono::steady_clock::now();
  {
    TempDirectory dir;
    writeBoard(dir.path(), 0);
    ASSERT_EQ(runProgram(dir.path(), onTheDay()).exitStatus, 0);
  }
  const auto runTime = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);

  constexpr int kills = 50;
  std::mt19937 moments(20261223);
  // Delays reach 110 percent of the measured time: for 100000 us they lie between 0 and 110000, so
  // some kills may come after the run has ended. The seed is fixed, but the delays still follow
  // the measured time.
  std::uniform_int_distribution<long> within(0, runTime.count() * 11 / 10);
  std::vector<std::chrono::microseconds> delays;
  for (int k = 0; k < kills; ++k) delays.emplace_back(within(moments));

  std::vector<std::string> faults(static_cast<std::size_t>(kills));
  // Hands each index to exactly one worker, so no two threads write the same element of faults and
  // the vector needs no lock.
  std::atomic<std::size_t> next{0};
  std::atomic<int> killedMidway{0};  // some outputs new, others old
  std::atomic<int> leftovers{0};
  std::vector<std::thread> pool;
  // At least two workers, also where hardware_concurrency returns 0 because the count is unknown.
  for (unsigned w = 0; w < std::max(2U, std::thread::hardware_concurrency() / 2); ++w) {
    pool.emplace_back([&] {
      for (std::size_t k; (k = next++) < delays.size();) {
        TempDirectory dir;
        writeBoard(dir.path(), 0);
        // The old contents are sentinels rather than an earlier bulletin, so an output that was
        // not replaced cannot be mistaken for a new one.
        for (const std::string& name : outputNames) dir.write(name, sentinelOf(name));
        ProgramOptions options = onTheDay();
        options.killAfter = delays[k];
        const ProgramRun run = runProgram(dir.path(), options);
        const std::string where = "kill after " + std::to_string(options.killAfter->count()) +
                                  " us (status " + std::to_string(run.exitStatus) + "): ";
        int replaced = 0;
        for (std::size_t i = 0; i < outputNames.size(); ++i) {
          const std::string held = dir.read(outputNames[i]);
          if (held == complete[i]) {
            ++replaced;
          } else if (held != sentinelOf(outputNames[i])) {
            faults[k] = where + outputNames[i] + " holds " + std::to_string(held.size()) + " bytes";
          }
        }
        // With 0 replaced the kill came before the first replacement, with 3 after the last; 1 or
        // 2 mean it fell between two outputs.
        if (replaced != 0 && replaced != 3) ++killedMidway;
        // A kill between the naming of a new file and its rename leaves that
        // name; the next run removes it.
        static const std::regex leftover(
            R"(\.(BULLETIN\.TXT|BULLETIN\.ANS|NOTUSED\.LST)\.quorvex-\d+)");
        std::vector<std::string> stray = strayEntries(dir.path());
        for (const std::string& name : stray) {
          if (!std::regex_match(name, leftover)) faults[k] = where + "left behind: " + name;
        }
        if (!stray.empty()) {
          ++leftovers;
          // Runs once more in the same directory without a kill; stray still holds the names found
          // before, so the message can name one.
          if (runProgram(dir.path(), onTheDay()).exitStatus != 0 ||
              !strayEntries(dir.path()).empty()) {
            faults[k] = where + "the next run did not remove " + stray.front();
          }
        }
      }
    });
  }
  for (std::thread& worker : pool) worker.join();
  for (const std::string& fault : faults) EXPECT_EQ(fault, "");
  std::cout << "kills: " << kills << " within " << runTime.count() << " us of a run, "
            << killedMidway << " between two outputs, " << leftovers << " leaving a name\n";
}

TEST(BusyBoard, RunsStartedTogetherInOneDirectoryAllSucceed) {
  const Outputs& complete = completeOutputs(0);
  struct Round {
    int together;
    int times;
  };
  // Ten rounds of two runs and three rounds of ten, each round in a fresh directory.
  for (const Round round : {Round{2, 10}, Round{10, 3}}) {
    for (int time = 0; time < round.times; ++time) {
      SCOPED_TRACE(std::to_string(round.together) + " at once, round " + std::to_string(time));
      TempDirectory dir;
      writeBoard(dir.path(), 0);
      // Sized before the threads start: each one writes its own element through a reference, which
      // growing the vector would break.
      std::vector<ProgramRun> runs(static_cast<std::size_t>(round.together));
      std::vector<std::thread> starters;
      for (ProgramRun& run : runs) {
        starters.emplace_back([&] { run = runProgram(dir.path(), onTheDay()); });
      }
      for (std::thread& starter : starters) starter.join();
      for (const ProgramRun& run : runs) {
        EXPECT_EQ(run.exitStatus, 0) << run.standardOutput.substr(run.standardOutput.size() - 80);
      }
      for (std::size_t i = 0; i < outputNames.size(); ++i) {
        // All runs read the same log, so the result must be the same whichever run replaces a file
        // last.
        EXPECT_EQ(dir.read(outputNames[i]), complete[i]) << outputNames[i];
      }
      EXPECT_EQ(strayEntries(dir.path()), std::vector<std::string>{});
    }
  }
}

// Runs on a tmpfs of their own (in a mount namespace of a forked child),
// filled up to a given number of free pages before each run. A run must end
// normally with every output new, or with "Disk full" in one output, which
// then keeps its old contents, as the later outputs do, while the earlier
// ones are new. Each outcome must occur among the runs.
TEST(BusyBoard, AFileSystemThatFillsUpKeepsTheOldOutputs) {
  const Outputs& complete = completeOutputs(0);
  TempDirectory dir;
  const fs::path small = dir.path() / "SMALL";
  fs::create_directory(small);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    auto sendToParent = [&](const std::string& line) {
      (void)!::write(report[1], line.data(), line.size());
    };
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
      sendToParent("refused\n");
      ::_exit(0);
    }
    constexpr std::size_t page = 4096;
    for (std::size_t pages = 0; pages <= 24; ++pages) {
      writeBoard(small, 0);
      for (const std::string& name : outputNames) {
        std::ofstream(small / name, std::ios::binary) << sentinelOf(name);
      }
      // Fill the file system, then free the given number of pages.
      {
        std::ofstream filler(small / "FILLER", std::ios::binary);
        const std::string block(page, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
      }
      fs::resize_file(small / "FILLER", fs::file_size(small / "FILLER") - pages * page);
      const ProgramRun run = runProgram(small, onTheDay());
      std::size_t fresh = 0;
      while (fresh < outputNames.size() &&
             readFile(small / outputNames[fresh]) == complete[fresh]) {
        ++fresh;
      }
      std::string fault;
      for (std::size_t i = fresh; i < outputNames.size(); ++i) {
        if (readFile(small / outputNames[i]) != sentinelOf(outputNames[i])) {
          fault = outputNames[i] + " neither old nor new";
        }
      }
      if (run.exitStatus != (fresh == outputNames.size() ? 0 : 61)) {
        fault = "status " + std::to_string(run.exitStatus) + " with " + std::to_string(fresh) +
                " outputs new";
      }
      fs::remove(small / "FILLER");
      for (const std::string& name : strayEntries(small)) fault = "left behind: " + name;
      sendToParent(std::to_string(pages) + " " + std::to_string(fresh) + " " + fault + "\n");
      for (const auto& entry : fs::directory_iterator(small)) fs::remove(entry.path());
    }
    ::_exit(0);
  }
  ::close(report[1]);
  std::string lines;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    lines.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  if (lines == "refused\n") GTEST_SKIP() << "no tmpfs mounts here (needs root or a user namespace)";
  std::istringstream outcomes(lines);
  std::set<int> freshCounts;
  int swept = 0;
  for (std::string line; std::getline(outcomes, line); ++swept) {
    std::istringstream fields(line);
    int pages = 0;
    int fresh = 0;
    fields >> pages >> fresh;
    std::string fault;
    std::getline(fields, fault);
    EXPECT_EQ(fault, " ") << pages << " pages free";
    freshCounts.insert(fresh);
  }
  EXPECT_EQ(swept, 25);
  // The disk filled up in the plain bulletin, in the ANSI one, and not at all.
  EXPECT_TRUE(freshCounts.contains(0) && freshCounts.contains(1) && freshCounts.contains(3));
}

}  // namespace
}  // namespace quorvex::testing
