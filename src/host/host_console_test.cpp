// Tests of the host console on a pseudo-terminal: a driver program plays a
// scenario through HostConsole with its standard input and output on the
// pty's slave side, what it writes is fed into a terminal emulator
// (libvterm), and the emulated screen is compared with the model of the
// same scenario played in-process. Also: keys through the pty, terminal
// modes after the end and after SIGTERM, and the redirected stream.
#include "host/host_console.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "basic/cp437.hpp"
#include "testing/console_scenarios.hpp"
#include "testing/pty_terminal.hpp"

namespace quorvex {
namespace {

constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

using testing::PtyRun;
using testing::sameModes;

// Starts the driver on the run's terminal; with inputRedirected its standard
// input is /dev/null (the pty stays its controlling terminal).
void startDriver(PtyRun& run, const std::string& scenario, bool inputRedirected = false) {
  run.start({.arguments = {QUORVEX_CONSOLE_DRIVER, scenario},
             .directory = {},
             .inputRedirected = inputRedirected,
             .errorOnTerminal = false});
}

std::unique_ptr<Console> modelConsole(int cursorRow, int cursorColumn) {
  ConsoleSetup setup;
  setup.cursorRow = cursorRow;
  setup.cursorColumn = cursorColumn;
  return std::make_unique<Console>(setup);
}

// Every cell that the program wrote shows its glyph in its colours.
void expectWrittenCellsShown(const PtyRun& run, const ScreenState& model) {
  int mismatches = 0;
  for (int row = 1; row <= run.rows() && mismatches < 5; ++row) {
    for (int column = 1; column <= run.columns() && mismatches < 5; ++column) {
      const ScreenCell& expected = model.at(row, column);
      if (!expected.written) continue;
      const VTermScreenCell shown = run.cell(row, column);
      const char32_t glyph = shown.chars[0] == 0 ? U' ' : shown.chars[0];
      const int foreground = expected.attribute & 15;
      const int background = (expected.attribute >> 4) & 7;
      const int ansiForeground = foreground < 8
                                     ? ansiColour[static_cast<std::size_t>(foreground)]
                                     : 8 + ansiColour[static_cast<std::size_t>(foreground - 8)];
      const bool same =
          glyph == cp437Character(expected.code) && VTERM_COLOR_IS_INDEXED(&shown.fg) &&
          shown.fg.indexed.idx == ansiForeground && VTERM_COLOR_IS_INDEXED(&shown.bg) &&
          shown.bg.indexed.idx == ansiColour[static_cast<std::size_t>(background)] &&
          (shown.attrs.blink != 0) == ((expected.attribute & 128) != 0);
      if (!same) {
        ++mismatches;
        ADD_FAILURE() << "cell " << row << "," << column << " code " << int{expected.code}
                      << " attribute " << int{expected.attribute} << " shows U+" << std::hex
                      << static_cast<unsigned>(glyph) << std::dec;
      }
    }
  }
}

TEST(HostConsoleOnATerminal, StatusScreenMatchesTheModel) {
  PtyRun run;
  run.show("\x1b]2;Shell title\x07");
  run.properties.clear();
  startDriver(run, "status");
  EXPECT_EQ(run.wait(), 0);

  auto model = modelConsole(1, 1);
  scenarios::statusScreen(*model);
  expectWrittenCellsShown(run, model->screen());
  EXPECT_EQ(run.cursor(), std::make_pair(model->screen().printRow, model->screen().printColumn));
  // The hostile line is shown as glyphs: no title, mode or screen change.
  EXPECT_TRUE(run.properties.empty()) << "first changed property " << run.properties.front();
  EXPECT_TRUE(run.anyRowContains(U"←]2;Hacked←[?1049h←[31mRED←[2J♫☼←(0q"));
  EXPECT_EQ(run.bells, 1);
  // Attributes are reset at the end; the scrolling region is whole again.
  EXPECT_NE(run.output.rfind("\x1b[0m"), std::string::npos);
  EXPECT_EQ(run.output.find("\x1b[?1049"), std::string::npos);
  EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag);
  EXPECT_EQ(run.modesNow().c_iflag, run.startModes.c_iflag);
}

TEST(HostConsoleOnATerminal, ASmallerTerminalShowsThePartThatFits) {
  PtyRun run(18, 60);
  startDriver(run, "status");
  EXPECT_EQ(run.wait(), 0);
  auto model = modelConsole(1, 1);
  scenarios::statusScreen(*model);
  expectWrittenCellsShown(run, model->screen());
}

TEST(HostConsoleOnATerminal, ATallerTerminalGivesATallerScreen) {
  PtyRun run(40, 100);
  run.show("\x1b[40;1H");
  startDriver(run, "lines");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.rowText(38).substr(0, 7), U"line 20");
  EXPECT_EQ(run.cursor(), std::make_pair(39, 1));
}

TEST(HostConsoleOnATerminal, OnlyWrittenCellsAreDrawnAndScrollMirrorsTheWindow) {
  PtyRun run;
  for (int i = 1; i <= 9; ++i) run.show("old " + std::to_string(i) + "\r\n");
  run.show("\x1b[25;1HKEEP\x1b[10;1H");
  startDriver(run, "lines");
  EXPECT_EQ(run.wait(), 0);

  auto model = modelConsole(10, 1);
  scenarios::plainLines(*model);
  expectWrittenCellsShown(run, model->screen());
  // Six scrolls of rows 1 to 24: the shell's lines moved with them, and the
  // last row, outside the window, was never touched.
  EXPECT_EQ(run.rowText(1).substr(0, 5), U"old 7");
  EXPECT_EQ(run.rowText(4).substr(0, 6), U"line 1");
  EXPECT_EQ(run.rowText(25).substr(0, 4), U"KEEP");
  EXPECT_EQ(run.cursor(), std::make_pair(24, 1));
}

TEST(HostConsoleOnATerminal, ARunThatShowsNothingSendsNothing) {
  PtyRun run;
  startDriver(run, "nothing");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag);
}

TEST(HostConsoleOnATerminal, CursorIsAskedOfTheTerminalAlsoWithInputRedirected) {
  PtyRun run;
  run.show("\x1b[12;1H");
  startDriver(run, "lines", true);
  EXPECT_EQ(run.wait(), 0);
  auto model = modelConsole(12, 1);
  scenarios::plainLines(*model);
  expectWrittenCellsShown(run, model->screen());
  EXPECT_EQ(run.rowText(4).substr(0, 6), U"line 1");
  EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag);
}

TEST(HostConsoleOnATerminal, WithoutAnAnswerPrintingStartsOnTheLastRow) {
  PtyRun run;
  run.answersCursorRequests = false;
  run.show("\x1b[25;1HKEEP\x1b[5;1H");
  startDriver(run, "lines");
  EXPECT_EQ(run.wait(), 0);
  auto model = modelConsole(25, 1);
  scenarios::plainLines(*model);
  expectWrittenCellsShown(run, model->screen());
  EXPECT_EQ(run.rowText(23).substr(0, 7), U"line 20");
  EXPECT_EQ(run.rowText(25).substr(0, 4), U"KEEP");
}

TEST(HostConsoleOnATerminal, CursorOnTheLastRowMovesUpIntoTheWindow) {
  PtyRun run;
  run.show("\x1b[25;1H$ quorvex");
  startDriver(run, "report");
  EXPECT_EQ(run.wait(), 0);
  // The report of a run whose screen was just cleared: row 2, then the
  // closing line on row 4.
  EXPECT_EQ(run.rowText(2).substr(0, 14), U"File not found");
  EXPECT_EQ(run.rowText(4).substr(0, 31), U"Hit any key to return to system");
  EXPECT_EQ(run.cursor(), std::make_pair(5, 1));
}

TEST(HostConsoleOnATerminal, KeysArriveRawWithScanCodes) {
  PtyRun run;
  startDriver(run, "keys");
  ASSERT_TRUE(run.pumpUntil([&] { return run.rowContains(1, U"ready"); }));
  EXPECT_EQ(run.modesNow().c_lflag & (ECHO | ICANON | ISIG), 0u);
  run.type("q");
  run.type("\x1bOP");
  run.type("\x1b[A");
  run.type("\x03");
  run.type("\x1b[15~");
  run.type("x");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_TRUE(run.anyRowContains(U"key 113"));
  EXPECT_TRUE(run.anyRowContains(U"key 0 59"));
  EXPECT_TRUE(run.anyRowContains(U"key 0 72"));
  EXPECT_TRUE(run.anyRowContains(U"key 3"));
  EXPECT_TRUE(run.anyRowContains(U"key 0 63"));
  EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag);
}

TEST(HostConsoleOnATerminal, SignalsRestoreTheModesAndEndTheProcess) {
  // Signals that end the process end it, with the terminal given back first;
  // faults and aborts are passed on to the action before ours (under the
  // sanitizers their report, which exits), also with the terminal given back.
  struct Case {
    int number;
    bool endsBySignal;
  };
  for (const Case& c :
       {Case{SIGTERM, true}, Case{SIGHUP, true}, Case{SIGINT, true}, Case{SIGQUIT, true},
        Case{SIGUSR1, true}, Case{SIGSEGV, false}, Case{SIGABRT, false}}) {
    PtyRun run;
    startDriver(run, "keys");
    ASSERT_TRUE(run.pumpUntil([&] { return run.rowContains(1, U"ready"); }));
    EXPECT_FALSE(sameModes(run.modesNow(), run.startModes));
    run.signal(c.number);
    const int status = run.wait();
    if (c.endsBySignal) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number) << c.number;
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0))
          << c.number;
    }
    EXPECT_TRUE(sameModes(run.modesNow(), run.startModes)) << c.number;
  }
}

TEST(HostConsoleOnATerminal, AFaultGivesTheTerminalBack) {
  PtyRun run;
  startDriver(run, "fault");
  const int status = run.wait();
  EXPECT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0));
  EXPECT_TRUE(run.rowContains(1, U"ready"));
  EXPECT_TRUE(sameModes(run.modesNow(), run.startModes));
  EXPECT_NE(run.output.rfind("\x1b[r"), std::string::npos);
}

TEST(HostConsoleOnATerminal, AnIgnoredHangupStaysIgnored) {
  // As under nohup: the run continues after SIGHUP and ends normally.
  PtyRun run;
  run.start(
      {.arguments = {"/bin/sh", "-c", "trap '' HUP; exec \"$0\" keys", QUORVEX_CONSOLE_DRIVER},
       .directory = {},
       .errorOnTerminal = false});
  ASSERT_TRUE(run.pumpUntil([&] { return run.rowContains(1, U"ready"); }));
  run.signal(SIGHUP);
  run.type("a");
  ASSERT_TRUE(run.pumpUntil([&] { return run.anyRowContains(U"key 97"); }));
  run.type("x");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_TRUE(sameModes(run.modesNow(), run.startModes));
}

// Starts the driver's "keys" as the foreground job of a shell with job
// control, whose script continues with `after` once the job has stopped; waits
// until the job is drawing and returns its process group.
pid_t startAsShellJob(PtyRun& run, const std::string& after) {
  run.start({.arguments = {"bash", "--norc", "--noprofile", "-c", "set -m; \"$0\" keys; " + after,
                           QUORVEX_CONSOLE_DRIVER},
             .directory = {},
             .errorOnTerminal = true});
  if (!run.pumpUntil([&] { return run.rowContains(1, U"ready"); })) return -1;
  return run.foregroundGroup();
}

// Stops the job from outside; true once the shell has the terminal again.
bool stopFromOutside(PtyRun& run, pid_t job) {
  kill(-job, SIGTSTP);
  return run.pumpUntil([&] { return run.foregroundGroup() != job; });
}

TEST(HostConsoleOnATerminal, AStopGivesTheTerminalBackUntilTheRunGoesOn) {
  // A shell with job control runs the driver as its foreground job; the stop
  // comes from outside, the shell then waits for a line and brings the job
  // back with fg.
  PtyRun run;
  const pid_t job = startAsShellJob(run, "read line; fg; read line");
  ASSERT_GT(job, 0);
  EXPECT_FALSE(sameModes(run.modesNow(), run.startModes));

  ASSERT_TRUE(stopFromOutside(run, job));
  run.pumpUntil([] { return false; }, 200);
  EXPECT_TRUE(sameModes(run.modesNow(), run.startModes));
  EXPECT_NE(run.output.rfind("\x1b[r"), std::string::npos);

  // What the shell wrote over the screen is drawn over again once the job
  // has continued and changes the screen.
  run.show("\x1b[2J\x1b[1;1Hscribble");
  run.type("\n");
  ASSERT_TRUE(run.pumpUntil([&] { return run.foregroundGroup() == job; }));
  ASSERT_TRUE(run.pumpUntil([&] { return !sameModes(run.modesNow(), run.startModes); }));
  run.type("a");
  ASSERT_TRUE(run.pumpUntil([&] { return run.anyRowContains(U"key 97"); }));
  ASSERT_TRUE(run.pumpUntil([&] { return run.rowContains(1, U"ready"); }));
  EXPECT_FALSE(run.anyRowContains(U"scribble"));
  run.type("x");
  run.pumpUntil([&] { return sameModes(run.modesNow(), run.startModes); });
  run.type("\n");
  run.wait();
  EXPECT_TRUE(sameModes(run.modesNow(), run.startModes));
}

// The state letter of a process in /proc ('T' stopped, 'Z' ended), or 0
// when it is gone.
char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? 0 : line[close + 2];
}

TEST(HostConsoleOnATerminal, ASignalEndsARunThatWasPutInTheBackground) {
  // Stopped, then continued in the background with bg: the run stops again
  // at its next key poll. A SIGTERM then (with the SIGCONT that kill sends
  // along) must end it, not stop it once more by touching a terminal it no
  // longer holds.
  PtyRun run;
  const pid_t job = startAsShellJob(run, "bg; read line");
  ASSERT_GT(job, 0);
  ASSERT_TRUE(stopFromOutside(run, job));
  // Continued in the background, the key poll stops it (SIGTTIN).
  ASSERT_TRUE(run.pumpUntil([&] { return processState(job) == 'T'; }));
  kill(-job, SIGTERM);
  kill(-job, SIGCONT);
  EXPECT_TRUE(run.pumpUntil([&] {
    const char state = processState(job);
    return state == 0 || state == 'Z';
  }));
  run.type("\n");
  run.wait();
}

// The driver with standard input and output redirected. The input comes
// from a file, which holds its bytes before the driver starts: from a pipe
// the first poll may come before the writer has written.
std::string runRedirected(const std::string& scenario, const std::string& input) {
  char inputFile[] = "/tmp/quorvex-keysXXXXXX";
  const int fd = ::mkstemp(inputFile);
  if (fd < 0 || ::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    return "no input file";
  }
  ::close(fd);
  const std::string command =
      std::string(QUORVEX_CONSOLE_DRIVER) + " " + scenario + " < " + inputFile;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  ::unlink(inputFile);
  return output;
}

TEST(HostConsoleRedirected, StreamAndInputBytes) {
  EXPECT_EQ(runRedirected("poll", "q"), "key q\r\nnone\r\nnone\r\n");
  EXPECT_EQ(runRedirected("poll", ""), "none\r\nnone\r\nnone\r\n");
  EXPECT_EQ(runRedirected("report", ""),
            "\r\nFile not found in module QUORVEX  at address 0001:0002\r\n");
  const std::string lines = runRedirected("lines", "");
  EXPECT_EQ(lines.substr(0, 16), "line 1\r\nline 2\r\n");
}

TEST(HostConsoleRedirected, AClosedPipeDoesNotEndTheRun) {
  // The reader goes away at once; the driver must still end normally.
  const std::string command =
      std::string(QUORVEX_CONSOLE_DRIVER) + " status < /dev/null | true; echo ${PIPESTATUS[0]}";
  FILE* pipe = popen(("bash -c '" + command + "'").c_str(), "r");
  char buffer[64] = {};
  const std::size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(buffer, n), "0\n");
}

}  // namespace
}  // namespace quorvex
