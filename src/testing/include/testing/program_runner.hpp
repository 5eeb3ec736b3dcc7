// Runs the real quorvex executable for whole-program tests: in a temporary
// directory of its own, optionally under faketime with a fixed date, with
// the given bytes as standard input, capturing standard output, standard
// error and how the program ended. Faults can be arranged from outside: a
// file-size limit, a reader of standard output that goes away early, a kill
// at a chosen moment. The program can also run as an unprivileged user.
// runProgram may be called from several threads at once.
#pragma once

#include <array>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvex::testing {

class TempDirectory {
 public:
  // Created in base, or in the system's temporary directory when base is
  // empty.
  explicit TempDirectory(const std::filesystem::path& base = {});
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

// A directory in memory (/dev/shm) where the system has one, for tests that
// run the program many times, since syncing a file there costs nothing.
// Empty otherwise.
std::filesystem::path memoryBackedBase();

struct ProgramOptions {
  // "YYYY-MM-DD": run under faketime at noon of that day; empty: real time.
  std::string fakeDate;
  std::string standardInput;
  std::string arguments;  // one argument, or empty for none
  // Further arguments after it, each passed as one word (empty ones too).
  std::vector<std::string> furtherArguments{};
  // RLIMIT_FSIZE for the program, in bytes; none leaves the limit as it is.
  std::optional<std::uint64_t> fileSizeLimit;
  // RLIMIT_NOFILE for the program: the number of file descriptors it may
  // hold, its standard streams included; none leaves the limit as it is.
  std::optional<std::uint64_t> openFilesLimit;
  // A command that runs the program (its path and arguments follow), such
  // as a tracer that makes a chosen system call fail; empty for none.
  std::vector<std::string> wrapper{};
  // Libraries preloaded into the program (besides libfaketime), such as
  // heldStepsLibrary(), and variables set for it ("NAME=value").
  std::vector<std::string> preload{};
  std::vector<std::string> environment{};
  // SIGXFSZ ignored from the start; otherwise it has its default action.
  bool ignoreFileSizeSignal = false;
  // How many bytes of standard output are read before the reading end is
  // closed (0: closed before the program starts); none reads it all.
  std::optional<std::size_t> closeOutputAfter;
  // Standard output written to this file (or device, such as /dev/full)
  // instead of a pipe; standardOutput then stays empty.
  std::optional<std::filesystem::path> standardOutputFile;
  // The program is sent killSignal this long after it starts, unless it
  // has ended by then.
  std::optional<std::chrono::microseconds> killAfter;
  int killSignal = SIGKILL;
  // The program runs as the user nobody (the runner must be root).
  bool runAsNobody = false;
};

struct ProgramRun {
  int exitStatus = -1;  // -1 when ended by a signal
  int endSignal = 0;    // the signal that ended it, 0 for none
  std::string standardOutput;
  // Also echoed to the test's own standard error, so that a sanitizer
  // report stays visible.
  std::string standardError;
};

// The program under test: the path in QUORVEX_BINARY, which ctest sets.
std::string programPath();
// The preload library that slows or holds the program at chosen steps
// (slow reads of the log, slow writes of files, no unnamed files),
// controlled by the environment variables that
// src/testing/held_steps_preload.cpp names.
std::string heldStepsLibrary();

// A regular expression for the report line of a failure with this message,
// as the program prints it ("<message> in module QUORVEX  at address
// XXXX:XXXX") with its closing line end.
std::string reportLinePattern(const std::string& message);

ProgramRun runProgram(const std::filesystem::path& directory, const ProgramOptions& options = {});

// Where to hold the program: before its Nth step (counting from 1) on a
// path that the glob pathPattern matches. A step is a directory listing, a
// lookup by name, an opening or a read, as
// src/testing/held_steps_preload.cpp counts them.
struct StepHold {
  std::string pathPattern;
  int step = 1;
};

struct HeldRun {
  ProgramRun run;
  // The step the program was held before ("open /full/path"), or empty when
  // it ended without reaching it.
  std::string heldStep;
  // The steps on matching paths that the run took, the held one among them.
  int steps = 0;
};

// Runs the program as runProgram does, with heldStepsLibrary() preloaded
// and the hold asked for. When the program reaches the hold, atHold is
// called with the step, and the program goes on once it has returned.
HeldRun runProgramHeld(const std::filesystem::path& directory, ProgramOptions options,
                       const StepHold& hold,
                       const std::function<void(const std::string& step)>& atHold);

// The nine lines of a configuration file naming the log, the two bulletins
// and the window of days.
std::string configText(const std::string& log, const std::string& plain, const std::string& ansi,
                       const std::string& days);

// The three files a run writes, in the order it writes them, under the names
// the fault tests configure.
inline const std::array<std::string, 3> outputNames = {"BULLETIN.TXT", "BULLETIN.ANS",
                                                       "NOTUSED.LST"};

// The contents a test writes into an output beforehand, to detect whether
// the run touched it.
std::string sentinelOf(const std::string& name);

// Runs a call in a forked child that has a tmpfs of its own (mounted with
// the options) on `where`; the call's result comes back through a pipe.
// Returns "refused" when the system allows no such mount (it needs root or
// a user namespace).
std::string inSmallFileSystem(const std::filesystem::path& where, const std::string& options,
                              const std::function<std::string()>& call);

}  // namespace quorvex::testing
