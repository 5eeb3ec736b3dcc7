// Tests of the host console on a pseudo-terminal: a driver program plays a
// scenario through HostConsole with its standard input and output on the
// pty's slave side, what it writes is fed into a terminal emulator
// (libvterm), and the emulated screen is compared with the model of the
// same scenario played in-process. Also: keys through the pty, terminal
// modes after the end and after SIGTERM, and the redirected stream.
#include "console/host_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "console/console_scenarios.hpp"
#include "console/cp437.hpp"

namespace quorvex {
namespace {

// Runs the driver program as a child and checks what a user would see. A terminal test prepares
// the emulated screen with show, calls start, and then pumps bytes from the pty's master side into
// libvterm, whose replies go back the same way as typed input. Most checks follow wait, which
// returns once the driver has been reaped and its last output read. Expected cells come from the
// same scenario played on a Console without a stream. The redirected tests use a shell pipe
// instead and compare plain bytes.
constexpr std::array<int, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// One run of the driver on a fresh pseudo-terminal of 25 x 80 behind an
// emulated terminal.
class PtyRun {
 public:
  // The pty gets the same size as the emulated terminal, so the size that the driver can ask of
  // its terminal agrees with the screen being checked.
  explicit PtyRun(int rows = 25, int columns = 80) : rows_(rows), columns_(columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
    // Taken before a driver exists, so later comparisons show whether it put the modes back.
    tcgetattr(slave_, &startModes);
    terminal_ = vterm_new(rows, columns);
    vterm_set_utf8(terminal_, 1);
    vterm_output_set_callback(terminal_, &PtyRun::answer, this);
    screen_ = vterm_obtain_screen(terminal_);
    // libvterm keeps the pointer to this table and does not copy it, so the table is a member and
    // lives as long as the terminal.
    callbacks_.settermprop = &PtyRun::property;
    callbacks_.bell = &PtyRun::bellRung;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~PtyRun() {
    // Still positive only when the driver was not reaped, for example after a failed ASSERT. The
    // test matters: kill with -1 would signal every process this user may signal.
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    vterm_free(terminal_);
    close(master_);
    close(slave_);
  }

  // What the terminal showed before the program (a shell's lines).
  void show(std::string_view bytes) { vterm_input_write(terminal_, bytes.data(), bytes.size()); }

  // Starts the driver; with inputRedirected its standard input is /dev/null
  // (the pty stays its controlling terminal).
  void start(const std::string& scenario, bool inputRedirected = false) {
    child_ = fork();
    if (child_ == 0) {
      // A process can take a controlling terminal only as the leader of a session that has none,
      // so setsid has to come before TIOCSCTTY.
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      if (inputRedirected)
        dup2(open("/dev/null", O_RDONLY), 0);
      else
        dup2(slave_, 0);
      // Standard error stays that of the test, so messages written there do not disturb the
      // emulated screen.
      dup2(slave_, 1);
      close(master_);
      close(slave_);
      execl(QUORVEX_CONSOLE_DRIVER, QUORVEX_CONSOLE_DRIVER, scenario.c_str(), nullptr);
      // Reached only when execl fails. _exit skips the exit handlers and buffered output that the
      // child inherited from the test process, and 127 makes the check of the status fail.
      _exit(127);
    }
  }
  // Pumps the driver's output into the terminal until the condition holds
  // or the driver has ended (and its output is drained).
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    // The loop has to keep reading while it waits: a pty holds a limited amount, so a driver with
    // much output would block, and replies to its cursor requests are produced only as its bytes
    // are fed to libvterm.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      pollfd ready{master_, POLLIN, 0};
      if (poll(&ready, 1, 10) > 0) {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
          output += std::string(buffer, static_cast<std::size_t>(n));
          vterm_input_write(terminal_, buffer, static_cast<std::size_t>(n));
        }
        // Goes back to the condition after each chunk, so a test can stop as soon as its text is
        // on the screen.
        continue;
      }
      // Looked at only when 10 ms passed without output, so an ended driver's remaining bytes are
      // read first. The test's own open slave side means that the driver's end does not show up as
      // a hang-up on the master.
      if (ended_) return done();
    }
    return done();
  }
  // Returns the raw waitpid status, where 0 means a normal exit with code 0. If the driver is
  // still running after ten seconds the status stays -1, which fails such a check.
  int wait() {
    pumpUntil([this] { return reap(); });
    pumpUntil([] { return false; }, 100);  // what is still in the pty
    return status_;
  }
  // Polls without blocking, so it can serve as a pumpUntil condition. Setting child_ to -1 keeps
  // the destructor from signalling a process number that the system may have given to another
  // process.
  bool reap() {
    if (ended_) return true;
    int status = 0;
    if (waitpid(child_, &status, WNOHANG) == child_) {
      ended_ = true;
      status_ = status;
      child_ = -1;
    }
    return ended_;
  }
  // Bytes written to the master side reach the driver as if typed, subject to the terminal modes
  // at that moment.
  void type(std::string_view keys) { (void)!write(master_, keys.data(), keys.size()); }
  // Must be called before the driver is reaped, because child_ is -1 afterwards.
  void signal(int number) { kill(child_, number); }

  // Rows count from 1 as in the model, while libvterm counts from 0. Empty cells become spaces, so
  // the text has one character per column and its index is the column less one.
  std::u32string rowText(int row) const {
    std::u32string text;
    for (int column = 0; column < columns_; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
      text.push_back(cell.chars[0] == 0 ? U' ' : cell.chars[0]);
    }
    return text;
  }
  VTermScreenCell cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }
  // Converted to 1-based values, so it compares directly with printRow and printColumn.
  std::pair<int, int> cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &pos);
    return {pos.row + 1, pos.col + 1};
  }
  bool rowContains(int row, std::u32string_view text) const {
    return rowText(row).find(text) != std::u32string::npos;
  }
  // Finds text only within a single row; text that wraps is not found.
  bool anyRowContains(std::u32string_view text) const {
    for (int row = 1; row <= rows_; ++row)
      if (rowContains(row, text)) return true;
    return false;
  }
  // Reads through the slave side that the test keeps open, so it also works after the driver has
  // ended.
  termios modesNow() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
  }

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  termios startModes{};
  // When false, replies of every kind from the emulator are dropped, as on a terminal that does
  // not answer.
  bool answersCursorRequests = true;
  std::vector<VTermProp> properties;  // every mode or title the program changed
  int bells = 0;
  std::string output;

 private:
  // libvterm calls plain functions, so the run travels in the user pointer.
  static void answer(const char* bytes, size_t length, void* user) {
    auto* run = static_cast<PtyRun*>(user);
    if (run->answersCursorRequests) (void)!write(run->master_, bytes, length);
  }
  static int property(VTermProp prop, VTermValue*, void* user) {
    static_cast<PtyRun*>(user)->properties.push_back(prop);
    return 1;
  }
  static int bellRung(void* user) {
    ++static_cast<PtyRun*>(user)->bells;
    return 1;
  }

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  bool ended_ = false;
  int status_ = -1;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
};

// No stream, painter or keys are given, so the scenario stays in-process. The position has to be
// the one the driver is expected to begin from, or the cells compared later will not line up.
std::unique_ptr<Console> modelConsole(int cursorRow, int cursorColumn) {
  ConsoleSetup setup;
  setup.cursorRow = cursorRow;
  setup.cursorColumn = cursorColumn;
  return std::make_unique<Console>(setup);
}

// Every cell that the program wrote shows its glyph in its colours.
void expectWrittenCellsShown(const PtyRun& run, const ScreenState& model) {
  // Stops after five mismatches, since one shifted row would otherwise report dozens.
  int mismatches = 0;
  // Walks the terminal's size, not the model's, so an 18 x 60 run checks just that corner. The run
  // must not be larger than the model, because at does not check its range.
  for (int row = 1; row <= run.rows() && mismatches < 5; ++row) {
    for (int column = 1; column <= run.columns() && mismatches < 5; ++column) {
      const ScreenCell& expected = model.at(row, column);
      // Cells the program left alone may still show the shell's text, so they are not compared.
      if (!expected.written) continue;
      const VTermScreenCell shown = run.cell(row, column);
      const char32_t glyph = shown.chars[0] == 0 ? U' ' : shown.chars[0];
      // The low four bits are the foreground, the next three the background and the top bit
      // blinking. The two palettes swap the bits for red and blue: attribute 30 has foreground 14
      // and background 1, shown as index 8 + 3 = 11 on index 4.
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
  // The emulator's reset and the shell's title were recorded too; clearing leaves only what the
  // driver changes.
  run.properties.clear();
  run.start("status");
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
  // The sequence is left without its final letter, so entering and leaving the alternate screen
  // are both caught.
  EXPECT_EQ(run.output.find("\x1b[?1049"), std::string::npos);
  EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag);
  EXPECT_EQ(run.modesNow().c_iflag, run.startModes.c_iflag);
}

TEST(HostConsoleOnATerminal, ASmallerTerminalShowsThePartThatFits) {
  PtyRun run(18, 60);
  run.start("status");
  EXPECT_EQ(run.wait(), 0);
  auto model = modelConsole(1, 1);
  scenarios::statusScreen(*model);
  expectWrittenCellsShown(run, model->screen());
}

TEST(HostConsoleOnATerminal, ATallerTerminalGivesATallerScreen) {
  PtyRun run(40, 100);
  // Starts on the last row, below the window. A screen kept at 25 rows would leave the cursor on
  // row 24 instead of row 39.
  run.show("\x1b[40;1H");
  run.start("lines");
  EXPECT_EQ(run.wait(), 0);
  EXPECT_EQ(run.rowText(38).substr(0, 7), U"line 20");
  EXPECT_EQ(run.cursor(), std::make_pair(39, 1));
}

TEST(HostConsoleOnATerminal, OnlyWrittenCellsAreDrawnAndScrollMirrorsTheWindow) {
  PtyRun run;
  // Nine lines fill rows 1 to 9. After KEEP is put on row 25 the cursor returns to row 10, where
  // the model starts as well.
  for (int i = 1; i <= 9; ++i) run.show("old " + std::to_string(i) + "\r\n");
  run.show("\x1b[25;1HKEEP\x1b[10;1H");
  run.start("lines");
  EXPECT_EQ(run.wait(), 0);

  auto model = modelConsole(10, 1);
  scenarios::plainLines(*model);
  expectWrittenCellsShown(run, model->screen());
  // Six scrolls of rows 1 to 24: the shell's lines moved with them, and the
  // last row, outside the window, was never touched.
  EXPECT_EQ(run.rowText(1).substr(0, 5), U"old 7");
  // Printing twenty lines from row 10 would end on row 30; the window ends on row 24, so six
  // scrolls carry the first line from row 10 to row 4.
  EXPECT_EQ(run.rowText(4).substr(0, 6), U"line 1");
  EXPECT_EQ(run.rowText(25).substr(0, 4), U"KEEP");
  EXPECT_EQ(run.cursor(), std::make_pair(24, 1));
}

TEST(HostConsoleOnATerminal, ARunThatShowsNothingSendsNothing) {
  PtyRun run;
  run.start("nothing");
  EXPECT_EQ(run.wait(), 0);
  // Even a request for the cursor position would count as output here.
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag);
}

TEST(HostConsoleOnATerminal, CursorIsAskedOfTheTerminalAlsoWithInputRedirected) {
  PtyRun run;
  run.show("\x1b[12;1H");
  run.start("lines", true);
  EXPECT_EQ(run.wait(), 0);
  auto model = modelConsole(12, 1);
  scenarios::plainLines(*model);
  expectWrittenCellsShown(run, model->screen());
  // From row 12 the twenty lines need eight scrolls, which takes the first one to row 4.
  EXPECT_EQ(run.rowText(4).substr(0, 6), U"line 1");
  EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag);
}

TEST(HostConsoleOnATerminal, WithoutAnAnswerPrintingStartsOnTheLastRow) {
  PtyRun run;
  run.answersCursorRequests = false;
  run.show("\x1b[25;1HKEEP\x1b[5;1H");
  run.start("lines");
  EXPECT_EQ(run.wait(), 0);
  auto model = modelConsole(25, 1);
  scenarios::plainLines(*model);
  expectWrittenCellsShown(run, model->screen());
  // Printing begins at the bottom of the window, so each line end scrolls and the last line rests
  // one row above the cursor.
  EXPECT_EQ(run.rowText(23).substr(0, 7), U"line 20");
  EXPECT_EQ(run.rowText(25).substr(0, 4), U"KEEP");
}

TEST(HostConsoleOnATerminal, CursorOnTheLastRowMovesUpIntoTheWindow) {
  PtyRun run;
  run.show("\x1b[25;1H$ quorvex");
  run.start("report");
  EXPECT_EQ(run.wait(), 0);
  // The report of a run whose screen was just cleared: row 2, then the
  // closing line on row 4.
  EXPECT_EQ(run.rowText(2).substr(0, 14), U"File not found");
  EXPECT_EQ(run.rowText(4).substr(0, 31), U"Hit any key to return to system");
  EXPECT_EQ(run.cursor(), std::make_pair(5, 1));
}

TEST(HostConsoleOnATerminal, KeysArriveRawWithScanCodes) {
  PtyRun run;
  run.start("keys");
  // Keys must wait for this text: before raw mode is on, the terminal itself would turn the byte 3
  // into SIGINT.
  ASSERT_TRUE(run.pumpUntil([&] { return run.rowContains(1, U"ready"); }));
  EXPECT_EQ(run.modesNow().c_lflag & (ECHO | ICANON | ISIG), 0u);
  run.type("q");
  // The sequences sent are those of F1, the up arrow and F5, which must appear as 0 and the scan
  // codes 59, 72 and 63. The byte 3 between them has to arrive as an ordinary key.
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
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    PtyRun run;
    run.start("keys");
    ASSERT_TRUE(run.pumpUntil([&] { return run.rowContains(1, U"ready"); }));
    // Shows that the modes really were changed, without which finding them restored below would
    // prove nothing.
    EXPECT_NE(run.modesNow().c_lflag, run.startModes.c_lflag);
    run.signal(number);
    const int status = run.wait();
    // The process has to die of the signal itself, so that its parent can tell; an ordinary exit
    // with code 143 would not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << number;
    EXPECT_EQ(run.modesNow().c_lflag, run.startModes.c_lflag) << number;
    EXPECT_EQ(run.modesNow().c_iflag, run.startModes.c_iflag) << number;
  }
}

// The driver with standard input and output redirected.
std::string runRedirected(const std::string& scenario, const std::string& input) {
  // The input stands inside single quotes and is printf's format, so quotes, percent signs and
  // backslashes in it would not arrive as written.
  const std::string command = "printf '" + input + "' | " + QUORVEX_CONSOLE_DRIVER + " " + scenario;
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  pclose(pipe);
  return output;
}

TEST(HostConsoleRedirected, StreamAndInputBytes) {
  // One byte feeds three polls: the first takes it and the others meet the end of the input.
  EXPECT_EQ(runRedirected("poll", "q"), "key q\r\nnone\r\nnone\r\n");
  EXPECT_EQ(runRedirected("poll", ""), "none\r\nnone\r\nnone\r\n");
  EXPECT_EQ(runRedirected("report", ""),
            "\r\nFile not found in module QUORVEX  at address 0001:0002\r\n");
  const std::string lines = runRedirected("lines", "");
  // Each of these lines is six characters and a CR LF, so two of them make 16.
  EXPECT_EQ(lines.substr(0, 16), "line 1\r\nline 2\r\n");
}

TEST(HostConsoleRedirected, AClosedPipeDoesNotEndTheRun) {
  // The reader goes away at once; the driver must still end normally.
  const std::string command =
      std::string(QUORVEX_CONSOLE_DRIVER) + " status < /dev/null | true; echo ${PIPESTATUS[0]}";
  // PIPESTATUS belongs to bash, while popen starts sh, and the single quotes keep sh from
  // expanding it. Element 0 is the driver's own status, which would be 141 if SIGPIPE had killed
  // it.
  FILE* pipe = popen(("bash -c '" + command + "'").c_str(), "r");
  char buffer[64] = {};
  const std::size_t n = fread(buffer, 1, sizeof buffer - 1, pipe);
  pclose(pipe);
  EXPECT_EQ(std::string(buffer, n), "0\n");
}

}  // namespace
}  // namespace quorvex
