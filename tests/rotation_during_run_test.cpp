// Whole runs on a board whose log is rotated while the run reads it: the
// run is paused before each of its steps on the log's directory while the
// copies are renamed, compressed or deleted there, and the real logrotate in a loop of
// days. Whenever the rotation comes, the run counts every export of the
// window once: it never fails, loses a day or counts one twice.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/gzipped.hpp"
#include "testing/program_runner.hpp"

extern char** environ;

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;

// A day of the log: its mail run and one export line. Every day's count is
// a power of two of its own, so that a day lost or counted twice changes
// its area's sum whatever else happens.
std::string dayOf(const std::string& date, int count, const std::string& area) {
  return date + " 06:00 Mail run\r\nMessages exported : " + std::to_string(count) + " in " + area +
         "\r\n";
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

struct Bulletins {
  std::string plain;
  std::string ansi;
  std::string unused;
  friend bool operator==(const Bulletins&, const Bulletins&) = default;
};

Bulletins bulletinsIn(const fs::path& board) {
  return {readFile(board / "B.TXT"), readFile(board / "B.ANS"), readFile(board / "NOTUSED.LST")};
}

// A board in `board` whose configuration names logs/mail.log, with a window
// of 7 days.
void writeBoard(const fs::path& board) {
  fs::create_directories(board / "logs");
  writeFile(board / "QUORVEX.CFG", configText("logs/mail.log", "B.TXT", "B.ANS", "7"));
}

// The bulletins that the lines produce when read as one log, on the day.
Bulletins bulletinsOfOneLog(const std::string& lines, const std::string& date) {
  TempDirectory dir(memoryBackedBase());
  writeBoard(dir.path());
  writeFile(dir.path() / "logs/mail.log", lines);
  ProgramOptions options;
  options.fakeDate = date;
  options.arguments = "--no-rotated";
  const ProgramRun run = runProgram(dir.path(), options);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  return bulletinsIn(dir.path());
}

// Runs on 3 January 2027: a line dated 12-28-26 or earlier is older than
// the window. The copies hold one to three days each, the oldest read
// opening the window from before it; the last copy is older still.
const std::string today = "2027-01-03";
const std::string ancientDays = dayOf("12-20-26", 512, "ANCIENT");
const std::string thirdDays =
    dayOf("12-26-26", 1, "OLD") + dayOf("12-27-26", 2, "OLD") + dayOf("12-28-26", 4, "GENERAL");
const std::string secondDays = dayOf("12-29-26", 8, "GENERAL") + dayOf("12-30-26", 16, "NETMAIL");
const std::string firstDays = dayOf("12-31-26", 32, "GENERAL") + dayOf("01-01-27", 64, "LINUX");
const std::string liveDays = dayOf("01-02-27", 128, "NETMAIL") + dayOf("01-03-27", 256, "LINUX");

void writeRotatedLog(const fs::path& logs) {
  writeFile(logs / "mail.log", liveDays);
  writeFile(logs / "mail.log.1", firstDays);
  writeFile(logs / "mail.log.2.gz", gzipped(secondDays));
  writeFile(logs / "mail.log.3.gz", gzipped(thirdDays));
  writeFile(logs / "mail.log.4.gz", gzipped(ancientDays));
}

// As gzip does it: the compressed file is made beside the plain one, which
// is then removed.
void compressInto(const fs::path& plain, const fs::path& compressed) {
  writeFile(compressed, gzipped(readFile(plain)));
  fs::remove(plain);
}

// What a rotation does to the log's directory: one rename, compression or
// deletion alone, and whole rotations as logrotate makes them.
struct RotationStep {
  const char* name;
  std::function<void(const fs::path& logs)> apply;
};

const RotationStep rotationSteps[] = {
    {"every file renamed one on, a new live log",
     [](const fs::path& logs) {
       fs::rename(logs / "mail.log.4.gz", logs / "mail.log.5.gz");
       fs::rename(logs / "mail.log.3.gz", logs / "mail.log.4.gz");
       fs::rename(logs / "mail.log.2.gz", logs / "mail.log.3.gz");
       fs::rename(logs / "mail.log.1", logs / "mail.log.2");
       fs::rename(logs / "mail.log", logs / "mail.log.1");
       writeFile(logs / "mail.log", "");
     }},
    {"the newest copy compressed",
     [](const fs::path& logs) { compressInto(logs / "mail.log.1", logs / "mail.log.1.gz"); }},
    {"the oldest copy deleted", [](const fs::path& logs) { fs::remove(logs / "mail.log.4.gz"); }},
    {"a whole rotation: rotate 4, compress, delaycompress",
     [](const fs::path& logs) {
       fs::remove(logs / "mail.log.4.gz");
       fs::rename(logs / "mail.log.3.gz", logs / "mail.log.4.gz");
       fs::rename(logs / "mail.log.2.gz", logs / "mail.log.3.gz");
       compressInto(logs / "mail.log.1", logs / "mail.log.2.gz");
       fs::rename(logs / "mail.log", logs / "mail.log.1");
       writeFile(logs / "mail.log", "");
     }},
    {"a whole rotation: rotate 4, copytruncate, compress, delaycompress",
     [](const fs::path& logs) {
       fs::remove(logs / "mail.log.4.gz");
       fs::rename(logs / "mail.log.3.gz", logs / "mail.log.4.gz");
       fs::rename(logs / "mail.log.2.gz", logs / "mail.log.3.gz");
       compressInto(logs / "mail.log.1", logs / "mail.log.2.gz");
       fs::copy_file(logs / "mail.log", logs / "mail.log.1");
       fs::resize_file(logs / "mail.log", 0);
     }},
};

// With the run paused before each of its steps on the log's directory in
// turn (listing it, looking at an entry, opening a file, reading one:
// between the opening of the live log and the listing, between the listing
// and the opening of each copy, between the choice and the scan and inside
// it), the rotation step is made there.
TEST(RotationDuringTheRun, AtEveryStepOnTheLogsTheRunCountsEveryExportOnce) {
  const Bulletins expected =
      bulletinsOfOneLog(thirdDays + secondDays + firstDays + liveDays, today);
  for (const RotationStep& rotation : rotationSteps) {
    SCOPED_TRACE(rotation.name);
    std::set<std::string> kindsHeld;
    int step = 1;
    for (;; ++step) {
      ASSERT_LT(step, 500) << "the run never ends without reaching the hold";
      TempDirectory dir(memoryBackedBase());
      writeBoard(dir.path());
      const fs::path logs = dir.path() / "logs";
      writeRotatedLog(logs);
      ProgramOptions options;
      options.fakeDate = today;
      const HeldRun held = runProgramHeld(dir.path(), options, {logs.string() + "/*", step},
                                          [&](const std::string&) { rotation.apply(logs); });
      if (held.heldStep.empty()) {
        EXPECT_TRUE(held.steps > 0 && held.steps < step) << held.steps;
        break;
      }
      SCOPED_TRACE("held before step " + std::to_string(step) + ": " + held.heldStep);
      kindsHeld.insert(held.heldStep.substr(0, held.heldStep.find(' ')));
      EXPECT_EQ(held.run.exitStatus, 0);
      EXPECT_EQ(held.run.standardError, "");
      if (held.run.exitStatus != 0) continue;
      EXPECT_TRUE(bulletinsIn(dir.path()) == expected)
          << bulletinsIn(dir.path()).plain << "\nwhere one log gives\n"
          << expected.plain;
    }
    EXPECT_EQ(kindsHeld, (std::set<std::string>{"list", "open", "read", "stat"}));
  }
}

// How logrotate is set up for the log, in the options of its stanza.
struct LogrotateMode {
  const char* name;
  const char* options;
};

std::string nameOf(const ::testing::TestParamInfo<LogrotateMode>& mode) {
  return mode.param.name;
}

void PrintTo(const LogrotateMode& mode, std::ostream* out) {
  *out << mode.name;
}

// Runs a command to its end with the given variables added; returns its
// status.
int runCommand(const std::vector<std::string>& words, const std::vector<std::string>& settings) {
  std::vector<std::string> environment(settings);
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  std::vector<char*> argv;
  std::vector<char*> envp;
  std::vector<std::string> arguments(words);
  for (std::string& word : arguments) argv.push_back(word.data());
  for (std::string& setting : environment) envp.push_back(setting.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The date `days` after 1 January 2027 as the runner expects it (YYYY-MM-DD)
// and as the log writes it (MM-DD-YY).
std::string dateAfter(int days, const char* format) {
  std::tm day{};
  day.tm_year = 127;
  day.tm_mon = 0;
  day.tm_mday = 1 + days;
  day.tm_hour = 12;
  std::mktime(&day);
  char text[16];
  std::strftime(text, sizeof text, format, &day);
  return text;
}

class RealLogrotate : public ::testing::TestWithParam<LogrotateMode> {};

// Day after day: a day's mail run appended to the live log, a run started
// and paused before one of its steps on the log's directory (a different
// one each day, or none when the run has fewer), `logrotate -f` run there
// with a configuration and a state file of the test's own, and the run
// resumed. Each
// run's bulletins are those of every line written so far read as one log.
TEST_P(RealLogrotate, EveryRunCountsTheLinesWrittenWhateverTheRotationMeets) {
  const fs::path logrotate = "/usr/sbin/logrotate";
  if (!fs::exists(logrotate)) GTEST_SKIP() << "logrotate is not installed";
  TempDirectory dir(memoryBackedBase());
  writeBoard(dir.path());
  const fs::path logs = dir.path() / "logs";
  const fs::path log = logs / "mail.log";
  writeFile(dir.path() / "logrotate.conf",
            log.string() + " {\n  rotate 10\n" + GetParam().options + "}\n");
  // Ten days before the first run, so that the window is filled from the
  // first run on.
  std::string written;
  for (int day = -10; day < 0; ++day) written += dayOf(dateAfter(day, "%m-%d-%y"), 1, "HISTORY");
  writeFile(log, written);

  int held = 0;
  // The steps of the previous day's run, among which the pause is chosen.
  int steps = 40;
  for (int day = 0; day < 40; ++day) {
    const std::string date = dateAfter(day, "%Y-%m-%d");
    SCOPED_TRACE("the run of " + date);
    const std::string lines =
        dayOf(dateAfter(day, "%m-%d-%y"), 1 << (day % 20), day % 2 == 0 ? "GENERAL" : "NETMAIL");
    std::ofstream(log, std::ios::binary | std::ios::app) << lines;
    written += lines;
    bool rotated = false;
    const auto rotate = [&] {
      rotated = true;
      const int status = runCommand(
          {logrotate.string(), "-f", "-s", (dir.path() / "logrotate.state").string(),
           (dir.path() / "logrotate.conf").string()},
          {"LD_PRELOAD=/usr/$LIB/faketime/libfaketime.so.1", "FAKETIME=@" + date + " 12:00:00"});
      EXPECT_EQ(status, 0) << "logrotate failed";
    };
    ProgramOptions options;
    options.fakeDate = date;
    const HeldRun run =
        runProgramHeld(dir.path(), options, {logs.string() + "/*", 1 + day * 13 % steps},
                       [&](const std::string&) { rotate(); });
    steps = std::max(run.steps, 1);
    if (rotated) {
      ++held;
    } else {
      rotate();
    }
    EXPECT_EQ(run.run.exitStatus, 0) << run.heldStep;
    EXPECT_EQ(run.run.standardError, "") << run.heldStep;
    if (run.run.exitStatus != 0) continue;
    const Bulletins expected = bulletinsOfOneLog(written, date);
    EXPECT_TRUE(bulletinsIn(dir.path()) == expected)
        << run.heldStep << "\n"
        << bulletinsIn(dir.path()).plain << "\nwhere one log gives\n"
        << expected.plain;
  }
  EXPECT_GT(held, 20) << "too few runs were held for the rotation";
}

INSTANTIATE_TEST_SUITE_P(Modes, RealLogrotate,
                         ::testing::Values(LogrotateMode{"create",
                                                         "  create\n  compress\n"
                                                         "  delaycompress\n"},
                                           LogrotateMode{"copytruncate",
                                                         "  copytruncate\n"
                                                         "  compress\n"
                                                         "  delaycompress\n"},
                                           LogrotateMode{"dateext",
                                                         "  dateext\n  create\n"
                                                         "  compress\n"}),
                         nameOf);

}  // namespace
}  // namespace quorvex::testing
