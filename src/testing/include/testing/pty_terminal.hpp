// Test support: a program run on a fresh pseudo-terminal behind an emulated
// terminal (libvterm). The program gets the pty's slave side as standard
// input, output and (optionally) error, in a session of its own with the pty
// as its controlling terminal, and TERM set as asked; what it writes is kept
// byte for byte and fed into the emulator, which answers the program's
// requests (the cursor position) as a real terminal would. Standard error
// may instead go to a pipe of its own, kept apart, and that pipe may be held
// full so that the program's first write there waits until the test lets it
// go on. Every run is bounded in time: a program still running when the wait
// ends is killed.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex::testing {

struct PtyCommand {
  std::vector<std::string> arguments;  // the program, then its arguments
  std::filesystem::path directory;     // its working directory; empty: ours
  bool inputRedirected = false;        // standard input from /dev/null instead
  bool errorOnTerminal = true;         // standard error on the pty too
  // TERM for the program; none leaves it unset.
  std::optional<std::string> terminalType = "xterm-256color";
  // Variables set for the program ("NAME=value"), such as LD_PRELOAD.
  std::vector<std::string> environment{};
  // Standard error to a pipe, kept in PtyRun::errorOutput (instead of the
  // pty or the test's own standard error).
  bool errorCaptured = false;
  // With errorCaptured: the pipe starts full, so that the program's first
  // write to standard error waits there until PtyRun::releaseError().
  bool errorHeld = false;
};

class PtyRun {
 public:
  explicit PtyRun(int rows = 25, int columns = 80);
  ~PtyRun();
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // What the terminal showed before the program (a shell's lines), or what
  // is typed at it afterwards; it goes to the emulator only.
  void show(std::string_view bytes);

  void start(const PtyCommand& command);
  // Pumps the program's output into the terminal until the condition holds
  // or the program has ended (and its output is drained).
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
  // The wait status once the program has ended. A program still running
  // after the time-out is killed (timedOut() then returns true) and its
  // status is returned.
  int wait(int timeoutMs = 10000);
  bool reap();
  bool timedOut() const { return timedOut_; }

  // Empties the held pipe of standard error, so that the program's writes
  // there go through (and are kept) from now on.
  void releaseError();

  void type(std::string_view keys);
  void signal(int number);
  // The process group that the terminal now belongs to (a job started by a
  // shell on it), or -1.
  pid_t foregroundGroup() const;

  std::u32string rowText(int row) const;
  VTermScreenCell cell(int row, int column) const;
  std::pair<int, int> cursor() const;
  bool rowContains(int row, std::u32string_view text) const;
  bool anyRowContains(std::u32string_view text) const;
  termios modesNow() const;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  termios startModes{};
  bool answersCursorRequests = true;
  // Every mode or title that the program changed. A property set again to
  // the value it already has (as when the cursor is restored) is not a
  // change.
  std::vector<VTermProp> properties;
  int bells = 0;
  std::string output;       // every byte the program wrote
  std::string errorOutput;  // with PtyCommand::errorCaptured: every byte of standard error
  // The rows scrolled off the top of the screen into the terminal's
  // history, oldest first (also those of show()).
  std::vector<std::u32string> scrollback;

 private:
  void fillPipe(int writing);
  static void answer(const char* bytes, size_t length, void* user);
  static int property(VTermProp prop, VTermValue* value, void* user);
  static int bellRung(void* user);
  static int pushLine(int columns, const VTermScreenCell* cells, void* user);

  int rows_;
  int columns_;
  int master_ = -1;
  int slave_ = -1;
  int errorPipe_ = -1;         // the reading end
  std::size_t errorFill_ = 0;  // filler bytes of the test still queued in it
  bool errorHeld_ = false;
  pid_t child_ = -1;
  bool ended_ = false;
  bool timedOut_ = false;
  int status_ = -1;
  VTerm* terminal_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  std::map<VTermProp, std::string> propertyValues_;  // as last set, as strings
};

// Whether two sets of terminal modes are the same in every flag and
// control character.
bool sameModes(const termios& a, const termios& b);

}  // namespace quorvex::testing
