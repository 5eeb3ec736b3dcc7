// The pseudo-terminal run: fork and exec on the pty's slave side, the
// master side pumped into libvterm.
#include "testing/pty_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace quorvex::testing {

// Runs a program on a pseudo-terminal and lets a test inspect the screen it draws. The constructor
// opens the pty and the emulator, start() forks the program onto the slave side, and pumpUntil()
// carries what arrives on the master into both output and libvterm, whose callbacks record
// properties, scrollback and bells. The screen queries therefore show only what has been pumped or
// passed to show() so far. wait() pumps until reap() has collected the child; child_ then turns to
// -1, which tells signal() and the destructor that no process is left to kill.
PtyRun::PtyRun(int rows, int columns) : rows_(rows), columns_(columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) throw std::runtime_error("pty");
  tcgetattr(slave_, &startModes);
  terminal_ = vterm_new(rows, columns);
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, &PtyRun::answer, this);
  screen_ = vterm_obtain_screen(terminal_);
  callbacks_.settermprop = &PtyRun::property;
  callbacks_.bell = &PtyRun::bellRung;
  callbacks_.sb_pushline = &PtyRun::pushLine;
  // libvterm keeps the pointer to the table, so callbacks_ has to be a member and live as long as
  // the terminal.
  vterm_screen_set_callbacks(screen_, &callbacks_, this);
  vterm_screen_reset(screen_, 1);
  properties.clear();  // the reset's own settings are the terminal's, not the program's
}

PtyRun::~PtyRun() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  vterm_free(terminal_);
  if (errorPipe_ >= 0) close(errorPipe_);
  close(master_);
  close(slave_);
}

void PtyRun::show(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void PtyRun::start(const PtyCommand& command) {
  std::vector<char*> argv;
  // The pointers lead into command's own strings; after the fork the child has its own copy of
  // them, so command need only last until start() returns.
  for (const std::string& word : command.arguments) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  int error[2] = {-1, -1};
  if (command.errorCaptured) {
    // Close-on-exec drops both ends from the program; the copy that dup2 puts on descriptor 2 does
    // not inherit the flag and stays open.
    if (pipe2(error, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    if (command.errorHeld) fillPipe(error[1]);
  }
  child_ = fork();
  if (child_ < 0) throw std::runtime_error("fork");
  if (child_ == 0) {
    // Must come before TIOCSCTTY: only a session leader without a controlling terminal can take
    // one.
    setsid();
    ioctl(slave_, TIOCSCTTY, 0);
    if (command.inputRedirected) {
      dup2(open("/dev/null", O_RDONLY), 0);
    } else {
      dup2(slave_, 0);
    }
    dup2(slave_, 1);
    if (command.errorCaptured) {
      dup2(error[1], 2);
    } else if (command.errorOnTerminal) {
      dup2(slave_, 2);
    }
    close(master_);
    close(slave_);
    if (!command.directory.empty() && chdir(command.directory.c_str()) != 0) _exit(126);
    // putenv stores the pointer, not a copy; the strings last in the child until exec.
    for (const std::string& setting : command.environment)
      putenv(const_cast<char*>(setting.c_str()));
    if (command.terminalType) {
      setenv("TERM", command.terminalType->c_str(), 1);
    } else {
      unsetenv("TERM");
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  if (command.errorCaptured) {
    // While the parent held this end, the pipe would never report end of file and pumpUntil()
    // could not close errorPipe_.
    close(error[1]);
    errorPipe_ = error[0];
    errorHeld_ = command.errorHeld;
  }
}

// Fills the pipe to the last byte, so that a write of any length blocks;
// the pipe is left in blocking mode for the program.
void PtyRun::fillPipe(int writing) {
  const int flags = fcntl(writing, F_GETFL);
  fcntl(writing, F_SETFL, flags | O_NONBLOCK);
  // Blocks go in until one is refused, then single bytes take up the rest; errorFill_ counts both.
  const std::string block(4096, 'f');
  for (ssize_t n; (n = write(writing, block.data(), block.size())) > 0;)
    errorFill_ += static_cast<std::size_t>(n);
  while (write(writing, "f", 1) == 1) ++errorFill_;
  // The flags belong to the open pipe end, which the child shares after the fork, so O_NONBLOCK
  // left on would make its writes fail instead of block.
  fcntl(writing, F_SETFL, flags);
}

// Takes out exactly the filler, so the program's own bytes stay for pumpUntil(): with 5000 left,
// it asks for 4096 and then 904.
void PtyRun::releaseError() {
  errorHeld_ = false;
  char buffer[4096];
  while (errorFill_ > 0 && errorPipe_ >= 0) {
    const ssize_t n = read(errorPipe_, buffer, std::min(errorFill_, sizeof buffer));
    if (n <= 0) break;
    errorFill_ -= static_cast<std::size_t>(n);
  }
}

bool PtyRun::pumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    // poll skips a negative descriptor, so a held or closed error pipe is not read and the filler
    // never reaches errorOutput.
    pollfd ready[2] = {{master_, POLLIN, 0}, {errorHeld_ ? -1 : errorPipe_, POLLIN, 0}};
    // The wait is at most 10 ms, so done() is asked again even when the program is silent.
    if (poll(ready, 2, 10) > 0) {
      char buffer[4096];
      if ((ready[0].revents & POLLIN) != 0) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
          output.append(buffer, static_cast<std::size_t>(n));
          vterm_input_write(terminal_, buffer, static_cast<std::size_t>(n));
        }
      }
      if ((ready[1].revents & (POLLIN | POLLHUP)) != 0) {
        const ssize_t n = read(errorPipe_, buffer, sizeof buffer);
        if (n > 0) {
          errorOutput.append(buffer, static_cast<std::size_t>(n));
        } else {
          close(errorPipe_);  // the program has ended
          errorPipe_ = -1;
        }
      }
      continue;
    }
    // Reached only when poll reported nothing, so output left behind by an ended program is read
    // first.
    if (ended_) return done();
  }
  return done();
}

int PtyRun::wait(int timeoutMs) {
  if (!pumpUntil([this] { return reap(); }, timeoutMs) && child_ > 0) {
    timedOut_ = true;
    kill(child_, SIGKILL);
    waitpid(child_, &status_, 0);
    child_ = -1;
    ended_ = true;
  }
  // The condition is never true: this stops at the first quiet poll once ended_ is set, or after
  // 100 ms.
  pumpUntil([] { return false; }, 100);  // drain what is still in the pty
  return status_;
}

bool PtyRun::reap() {
  // With child_ at -1, waitpid would collect any child of the test process, so an ended run must
  // not get that far.
  if (ended_) return true;
  int status = 0;
  if (waitpid(child_, &status, WNOHANG) == child_) {
    ended_ = true;
    status_ = status;
    child_ = -1;
  }
  return ended_;
}

void PtyRun::type(std::string_view keys) {
  (void)!write(master_, keys.data(), keys.size());
}

void PtyRun::signal(int number) {
  if (child_ > 0) kill(child_, number);
}

pid_t PtyRun::foregroundGroup() const {
  return tcgetpgrp(master_);
}

// Rows count from 1 here and from 0 in libvterm. Empty cells become spaces, so the text keeps the
// full width; only a cell's first character is taken.
std::u32string PtyRun::rowText(int row) const {
  std::u32string text;
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column}, &cell);
    text.push_back(cell.chars[0] == 0 ? U' ' : cell.chars[0]);
  }
  return text;
}

VTermScreenCell PtyRun::cell(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

std::pair<int, int> PtyRun::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &pos);
  return {pos.row + 1, pos.col + 1};
}

bool PtyRun::rowContains(int row, std::u32string_view text) const {
  return rowText(row).find(text) != std::u32string::npos;
}

bool PtyRun::anyRowContains(std::u32string_view text) const {
  for (int row = 1; row <= rows_; ++row)
    if (rowContains(row, text)) return true;
  return false;
}

termios PtyRun::modesNow() const {
  termios modes{};
  tcgetattr(slave_, &modes);
  return modes;
}

// Replies of the emulator go into the master and so reach the program as if typed; with the flag
// off, none are sent.
void PtyRun::answer(const char* bytes, size_t length, void* user) {
  auto* run = static_cast<PtyRun*>(user);
  if (run->answersCursorRequests) (void)!write(run->master_, bytes, length);
}

int PtyRun::property(VTermProp prop, VTermValue* value, void* user) {
  auto* run = static_cast<PtyRun*>(user);
  std::string text;
  switch (vterm_get_prop_type(prop)) {
    case VTERM_VALUETYPE_BOOL:
      text = value->boolean != 0 ? "1" : "0";
      break;
    case VTERM_VALUETYPE_INT:
      text = std::to_string(value->number);
      break;
    case VTERM_VALUETYPE_STRING:
      text = std::string("'") + (value->string != nullptr ? value->string : "");
      break;
    default:
      text = "?";  // a colour: counted as a change every time
      run->propertyValues_.erase(prop);
      break;
  }
  // Only a first value or a change is recorded: 1, 1, 0 adds two entries. Values from the
  // constructor's reset stay known, so setting the same one again adds none.
  auto [known, fresh] = run->propertyValues_.try_emplace(prop);
  if (fresh || known->second != text) {
    known->second = text;
    run->properties.push_back(prop);
  }
  return 1;
}

int PtyRun::pushLine(int columns, const VTermScreenCell* cells, void* user) {
  std::u32string text;
  for (int column = 0; column < columns; ++column) {
    const char32_t character = cells[column].chars[0];
    text.push_back(character == 0 ? U' ' : character);
  }
  static_cast<PtyRun*>(user)->scrollback.push_back(std::move(text));
  return 1;
}

int PtyRun::bellRung(void* user) {
  ++static_cast<PtyRun*>(user)->bells;
  return 1;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

}  // namespace quorvex::testing
