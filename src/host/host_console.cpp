// The host side of the console: which of standard input and output are
// terminals (standard output only when TERM names one that can be drawn
// on), the buffered standard output, the keyboard's raw mode and its
// restoration (also when a signal ends the process), the terminal's size
// and cursor, and the local date.
#include "host/host_console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "host/terminal_keys.hpp"
#include "host/terminal_painter.hpp"
#include "host/unfinished_files.hpp"

namespace quorvex {

namespace {

constexpr int cursorAnswerTimeoutMs = 250;
constexpr std::size_t outputBufferSize = 1 << 18;

// Standard output, fully buffered. Writing never fails the run: a closed
// pipe (EPIPE, since SIGPIPE is ignored) or a full disk only loses the
// bytes. The buffer is large so that a run into a file makes few writes,
// because each write() into a file costs the kernel far more than copying
// its bytes here.
class StandardOutput final : public ByteSink {
 public:
  StandardOutput() : buffer_(std::make_unique_for_overwrite<char[]>(outputBufferSize)) {
    setRoom(begin(), end());
  }
  void write(std::string_view bytes) override {
    if (bytes.size() > static_cast<std::size_t>(end() - roomNext())) flush();
    if (bytes.size() >= outputBufferSize) {
      writeAll(bytes.data(), bytes.size());
    } else {
      std::memcpy(roomNext(), bytes.data(), bytes.size());
      setRoom(roomNext() + bytes.size(), end());
    }
  }
  void flush() override {
    writeAll(begin(), static_cast<std::size_t>(roomNext() - begin()));
    setRoom(begin(), end());
  }

 private:
  void writeAll(const char* bytes, std::size_t size) {
    while (size > 0 && !broken_) {
      const ssize_t n = ::write(STDOUT_FILENO, bytes, size);
      if (n < 0) {
        if (!mayTryAgain()) return;
        continue;
      }
      if (n == 0) return;
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
  }
  // After a failed write, whether to try again: yes after an interrupt, or
  // once the descriptor accepts bytes again within a second. After a closed
  // pipe or descriptor it gives up for good.
  bool mayTryAgain() {
    if (errno == EINTR) return true;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd ready{STDOUT_FILENO, POLLOUT, 0};
      return ::poll(&ready, 1, 1000) > 0;
    }
    broken_ = errno == EPIPE || errno == EBADF;
    return false;
  }

  char* begin() const { return buffer_.get(); }
  char* end() const { return buffer_.get() + outputBufferSize; }

  std::unique_ptr<char[]> buffer_;
  bool broken_ = false;
};

class LocalClock final : public Clock {
 public:
  // The clock is read every time, but the date can only change when the
  // second does, so the conversion runs at most once a second.
  CalendarDate today() override {
    const std::time_t now = std::time(nullptr);
    if (now != convertedSecond_) {
      std::tm local{};
      localtime_r(&now, &local);
      date_ = CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
      convertedSecond_ = now;
    }
    return date_;
  }

  LocalTime now() override {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return LocalTime{CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
                     local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
                     static_cast<int>(local.tm_gmtoff / 60)};
  }

 private:
  std::time_t convertedSecond_ = -1;
  CalendarDate date_;
};

// Raw mode: keys arrive one by one without echo, Ctrl-C and Ctrl-\ are
// keys, and a read never waits. Output processing is left as it was.
termios rawModes(termios modes) {
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
  modes.c_cc[VMIN] = 0;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// What a signal handler needs to put the terminal back.
termios savedModes{};
termios runModes{};
volatile std::sig_atomic_t modesSaved = 0;
volatile std::sig_atomic_t displayTouched = 0;
// Set when the process continues after a stop, so that the painter redraws
// everything.
volatile std::sig_atomic_t repaintWanted = 0;

// Signals whose default action ends the process: the handler restores the
// terminal and raises the signal again with that action.
constexpr int endingSignals[] = {SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1, SIGUSR2,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR};
// Faults and aborts: the handler restores the terminal and passes the signal
// on to whoever handled it before (the default action, or a sanitizer's report).
constexpr int faultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// A stop from outside restores the terminal's modes while the process is
// stopped; continuing sets raw mode again.
constexpr int stopSignals[] = {SIGTSTP, SIGCONT};
constexpr std::size_t handledCount =
    std::size(endingSignals) + std::size(faultSignals) + std::size(stopSignals);
struct sigaction previousActions[handledCount];
int handledNumbers[handledCount];
std::size_t handledTotal = 0;

// Whether this process may read the terminal and change its modes: in the
// background that would stop it (SIGTTIN, SIGTTOU).
bool inForeground(int fd) {
  return ::tcgetpgrp(fd) == ::getpgrp();
}

// Whether a handler may write to the terminal or set its modes. It may not
// when the terminal is our controlling terminal and another process group
// holds it now (the run was put in the background): touching it would then
// stop the process instead of letting the signal act.
bool mayTouch(int fd) {
  const pid_t group = ::tcgetpgrp(fd);
  return group < 0 || group == ::getpgrp();
}

// Makes only async-signal-safe calls: sets the scrolling region back to the
// whole screen (keeping the cursor), resets attributes, restores modes.

void giveTerminalBack() {
  if (displayTouched != 0 && mayTouch(STDOUT_FILENO)) {
    static constexpr char reset[] = "\0337\033[r\0338\033[0m";
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, reset, sizeof reset - 1);
  }
  if (modesSaved != 0 && mayTouch(STDIN_FILENO)) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

void raiseUnblocked(int signalNumber) {
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signalNumber);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signalNumber);
}

const struct sigaction* previousActionOf(int signalNumber) {
  for (std::size_t i = 0; i < handledTotal; ++i)
    if (handledNumbers[i] == signalNumber) return &previousActions[i];
  return nullptr;
}

extern "C" void restoreAndReraise(int signalNumber) {
  const int savedErrno = errno;
  giveTerminalBack();
  removeUnfinishedFiles();
  std::signal(signalNumber, SIG_DFL);
  raiseUnblocked(signalNumber);
  errno = savedErrno;
}

// A fault raised by the processor recurs when the handler returns, now
// under the previous action; a signal sent by kill or abort is raised again.
extern "C" void restoreAndPassOn(int signalNumber, siginfo_t* info, void*) {
  const int savedErrno = errno;
  giveTerminalBack();
  if (const struct sigaction* previous = previousActionOf(signalNumber))
    sigaction(signalNumber, previous, nullptr);
  if (info == nullptr || info->si_code <= 0) std::raise(signalNumber);
  errno = savedErrno;
}

extern "C" void stopOrGoOn(int signalNumber) {
  const int savedErrno = errno;
  if (signalNumber == SIGTSTP) {
    giveTerminalBack();
    std::signal(SIGTSTP, SIG_DFL);
    raiseUnblocked(SIGTSTP);  // stops here until SIGCONT
    struct sigaction again {};
    again.sa_handler = stopOrGoOn;
    sigemptyset(&again.sa_mask);
    again.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &again, nullptr);
  }
  // Continuing, also after a stop that could not be caught.
  if (modesSaved != 0 && inForeground(STDIN_FILENO)) ::tcsetattr(STDIN_FILENO, TCSANOW, &runModes);
  if (displayTouched != 0) repaintWanted = 1;
  errno = savedErrno;
}

void installSignalHandlers() {
  handledTotal = 0;
  // A signal ignored by whoever started the run (nohup) stays ignored.
  auto install = [](int number, struct sigaction& action) {
    struct sigaction& previous = previousActions[handledTotal];
    if (sigaction(number, nullptr, &previous) != 0) return;
    if ((previous.sa_flags & SA_SIGINFO) == 0 && previous.sa_handler == SIG_IGN) return;
    handledNumbers[handledTotal] = number;
    sigaction(number, &action, nullptr);
    ++handledTotal;
  };
  for (int number : endingSignals) {
    struct sigaction action {};
    action.sa_handler = restoreAndReraise;
    sigemptyset(&action.sa_mask);
    for (int other : endingSignals) sigaddset(&action.sa_mask, other);
    install(number, action);
  }
  for (int number : faultSignals) {
    struct sigaction action {};
    action.sa_sigaction = restoreAndPassOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    install(number, action);
  }
  for (int number : stopSignals) {
    struct sigaction action {};
    action.sa_handler = stopOrGoOn;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    install(number, action);
  }
}

void removeSignalHandlers() {
  for (std::size_t i = 0; i < handledTotal; ++i)
    sigaction(handledNumbers[i], &previousActions[i], nullptr);
  handledTotal = 0;
}

TerminalSize terminalSize(int fd) {
  winsize size{};
  TerminalSize result;
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0) {
    if (size.ws_row > 0) result.rows = size.ws_row;
    if (size.ws_col > 0) result.columns = size.ws_col;
  }
  return result;
}

// The cursor position when standard input is not the terminal: queried on
// the controlling terminal, which is in raw mode only for the question.
std::optional<std::pair<int, int>> askControllingTerminal(ByteSink& output) {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  if (!inForeground(fd)) {
    ::close(fd);
    return std::nullopt;
  }
  std::optional<std::pair<int, int>> answer;
  termios modes{};
  if (::tcgetattr(fd, &modes) == 0) {
    termios raw = rawModes(modes);
    ::tcsetattr(fd, TCSANOW, &raw);
    output.write("\x1b[6n");
    output.flush();
    InputKeys reader(fd, true);
    answer = reader.readCursorAnswer(cursorAnswerTimeoutMs);
    ::tcsetattr(fd, TCSANOW, &modes);
  }
  ::close(fd);
  return answer;
}

}  // namespace

// Whether the terminal on standard output can be drawn on: not when TERM
// is unset, empty or "dumb".
bool terminalDraws() {
  const char* type = std::getenv("TERM");
  return type != nullptr && *type != 0 && std::strcmp(type, "dumb") != 0;
}

class NoKeys final : public KeySource {
 public:
  Text takeKey() override { return {}; }
};

// The stream of a quiet run: its bytes are dropped as they come, into a
// small buffer that is used again and again.
class DroppedOutput final : public ByteSink {
 public:
  DroppedOutput() { setRoom(buffer_.data(), buffer_.data() + buffer_.size()); }
  void write(std::string_view) override {
    setRoom(buffer_.data(), buffer_.data() + buffer_.size());
  }
  void flush() override { write({}); }

 private:
  std::array<char, 4096> buffer_{};
};

struct HostConsole::Parts {
  bool inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
  // A terminal that cannot be drawn on gets the stream, as a file would.
  bool outputIsTerminal = ::isatty(STDOUT_FILENO) == 1 && terminalDraws();
  // Such a terminal still acts on control bytes, so the stream sends none.
  bool streamToTerminal = !outputIsTerminal && ::isatty(STDOUT_FILENO) == 1;
  // A run in the background of a shell leaves the keyboard alone.
  bool keyboardOwned = inputIsTerminal && inForeground(STDIN_FILENO);
  StandardOutput output;
  DroppedOutput dropped;
  LocalClock clock;
  InputKeys keys{STDIN_FILENO, inputIsTerminal};
  NoKeys noKeys;
  std::unique_ptr<TerminalPainter> painter;
};

HostConsole::HostConsole(bool quiet) : parts_(std::make_unique<Parts>()) {
  std::signal(SIGPIPE, SIG_IGN);
  Parts& parts = *parts_;
  // The handlers come first, so that no signal finds the terminal raw
  // without a way back.
  if (parts.inputIsTerminal || parts.outputIsTerminal) installSignalHandlers();
  if (parts.keyboardOwned && ::tcgetattr(STDIN_FILENO, &savedModes) == 0) {
    runModes = rawModes(savedModes);
    modesSaved = 1;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &runModes);
  }

  ConsoleSetup setup;
  setup.keys = parts.inputIsTerminal && !parts.keyboardOwned
                   ? static_cast<KeySource*>(&parts.noKeys)
                   : &parts.keys;
  setup.clock = &parts.clock;
  setup.inputIsConsole = parts.inputIsTerminal;
  setup.outputIsConsole = parts.outputIsTerminal;
  if (parts.outputIsTerminal) {
    const TerminalSize size = terminalSize(STDOUT_FILENO);
    setup.rows = std::max(size.rows, 25);
    auto ask = [&parts]() -> std::optional<std::pair<int, int>> {
      displayTouched = 1;
      if (parts.inputIsTerminal && !parts.keyboardOwned) return std::nullopt;
      if (!parts.inputIsTerminal) return askControllingTerminal(parts.output);
      parts.output.write("\x1b[6n");
      parts.output.flush();
      return parts.keys.readCursorAnswer(cursorAnswerTimeoutMs);
    };
    parts.painter = std::make_unique<TerminalPainter>(parts.output, size, ask);
    parts.painter->watchRepaintFlag(&repaintWanted);
    setup.painter = parts.painter.get();
  } else {
    setup.stream = quiet ? static_cast<ByteSink*>(&parts.dropped) : &parts.output;
    setup.streamToTerminal = parts.streamToTerminal;
  }
  console_ = std::make_unique<Console>(setup);
}

HostConsole::~HostConsole() {
  console_->finish();
  if (modesSaved != 0) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  modesSaved = 0;
  if (parts_->inputIsTerminal || parts_->outputIsTerminal) removeSignalHandlers();
  displayTouched = 0;
}

}  // namespace quorvex
