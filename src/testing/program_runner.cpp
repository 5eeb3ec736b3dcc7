// Process plumbing for whole-program tests. Everything the child needs is
// prepared before fork, so that between fork and exec it makes only
// async-signal-safe calls (the runner is used from several threads), and
// every pipe end is close-on-exec so that no other run's child keeps one.
#include "testing/program_runner.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace quorvex::testing {

TempDirectory::TempDirectory(const std::filesystem::path& base) {
  std::string pattern =
      ((base.empty() ? std::filesystem::temp_directory_path() : base) / "quorvex-test-XXXXXX")
          .string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // Read-only files made by a test must not keep the directory from going.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path memoryBackedBase() {
  const std::filesystem::path shared = "/dev/shm";
  return ::access(shared.c_str(), W_OK | X_OK) == 0 ? shared : std::filesystem::path();
}

void TempDirectory::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDirectory::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

namespace {

// libfaketime is preloaded directly rather than through the faketime
// wrapper, because the wrapper's semaphore is a file, which a file-size
// limit would refuse. The loader replaces $LIB with the platform's library
// directory.
constexpr const char* fakeTimeLibrary = "/usr/$LIB/faketime/libfaketime.so.1";
// The sanitizer runtime must not object to libfaketime coming first.
constexpr const char* childAsanOptions = "verify_asan_link_order=0:detect_leaks=1";

// libfaketime keeps its state in shared memory named by the process id and
// removes it at exit. A killed program (SIGKILL, SIGXFSZ) leaves it behind,
// and a later process given the same id then fails to start. So it is
// removed once the child has ended but before it is reaped, while its id
// cannot yet be given to another process.
void dropFakeTimeLeftovers(pid_t child) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0) {
    if (errno != EINTR) return;
  }
  const std::string id = std::to_string(child);
  ::shm_unlink(("/faketime_shm_" + id).c_str());
  ::sem_unlink(("/faketime_sem_" + id).c_str());
}

// The parent's environment with the given variables set.
std::vector<std::string> childEnvironment(const std::vector<std::string>& settings) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string_view variable = *entry;
    bool replaced = false;
    for (const std::string& setting : settings) {
      const std::string_view name = std::string_view(setting).substr(0, setting.find('=') + 1);
      if (variable.starts_with(name)) replaced = true;
    }
    if (!replaced) result.emplace_back(variable);
  }
  result.insert(result.end(), settings.begin(), settings.end());
  return result;
}

std::vector<char*> pointersTo(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Pipe {
  int readEnd = -1;
  int writeEnd = -1;
  Pipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    readEnd = ends[0];
    writeEnd = ends[1];
  }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void closeRead() {
    if (readEnd >= 0) ::close(readEnd);
    readEnd = -1;
  }
  void closeWrite() {
    if (writeEnd >= 0) ::close(writeEnd);
    writeEnd = -1;
  }
};

// In the child: the three pipe ends become file descriptors 0, 1 and 2,
// even when one of them already has one of those numbers (as in a test run
// with standard input closed).
void becomeStandardStreams(int input, int output, int error) {
  const int sources[3] = {fcntl(input, F_DUPFD_CLOEXEC, 10), fcntl(output, F_DUPFD_CLOEXEC, 10),
                          fcntl(error, F_DUPFD_CLOEXEC, 10)};
  for (int target = 0; target < 3; ++target) {
    if (sources[target] < 0 || dup2(sources[target], target) < 0) _exit(126);
  }
}

// A command's full path, found on PATH as a shell finds it (before the fork).
std::string executablePath(const std::string& command) {
  if (command.find('/') != std::string::npos) return command;
  const char* path = std::getenv("PATH");
  std::string_view directories = path != nullptr ? path : "/usr/bin:/bin";
  while (!directories.empty()) {
    const std::size_t end = std::min(directories.find(':'), directories.size());
    std::string candidate = std::string(directories.substr(0, end)) + "/" + command;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    directories.remove_prefix(std::min(end + 1, directories.size()));
  }
  return command;
}

}  // namespace

std::string programPath() {
  const char* path = std::getenv("QUORVEX_BINARY");
  if (path == nullptr) throw std::runtime_error("QUORVEX_BINARY is not set");
  return path;
}

std::string heldStepsLibrary() {
  return QUORVEX_HELD_STEPS;
}

std::string reportLinePattern(const std::string& message) {
  return message + " in module QUORVEX  at address [0-9A-F]{4}:[0-9A-F]{4}\r\n";
}

ProgramRun runProgram(const std::filesystem::path& directory, const ProgramOptions& options) {
  // A child that goes away early must not take the test with it.
  static const bool parentIgnoresBrokenPipes = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
  }();
  (void)parentIgnoresBrokenPipes;

  std::vector<std::string> words = options.wrapper;
  if (!words.empty()) words[0] = executablePath(words[0]);
  words.push_back(programPath());
  if (!options.arguments.empty()) words.push_back(options.arguments);
  words.insert(words.end(), options.furtherArguments.begin(), options.furtherArguments.end());
  std::vector<std::string> settings = {std::string("ASAN_OPTIONS=") + childAsanOptions};
  std::string preload;
  if (!options.fakeDate.empty()) {
    preload = fakeTimeLibrary;
    settings.push_back("FAKETIME=@" + options.fakeDate + " 12:00:00");
  }
  for (const std::string& library : options.preload) {
    preload += (preload.empty() ? "" : ":") + library;
  }
  if (!preload.empty()) settings.push_back("LD_PRELOAD=" + preload);
  // The test's own variables win over the runner's (ASAN_OPTIONS, say).
  for (const std::string& setting : options.environment) {
    const std::string name = setting.substr(0, setting.find('=') + 1);
    std::erase_if(settings, [&](const std::string& given) { return given.starts_with(name); });
    settings.push_back(setting);
  }
  std::vector<std::string> environment = childEnvironment(settings);
  std::vector<char*> argv = pointersTo(words);
  std::vector<char*> envp = pointersTo(environment);
  const std::string workDirectory = directory.string();
  const bool limited = options.fileSizeLimit.has_value();
  struct rlimit limit {};
  if (limited) {
    limit.rlim_cur = static_cast<rlim_t>(*options.fileSizeLimit);
    limit.rlim_max = limit.rlim_cur;
  }
  const bool handlesLimited = options.openFilesLimit.has_value();
  struct rlimit handles {};
  if (handlesLimited) {
    handles.rlim_cur = static_cast<rlim_t>(*options.openFilesLimit);
    handles.rlim_max = handles.rlim_cur;
  }

  Pipe input;
  Pipe output;
  Pipe error;
  const bool outputClosedAtStart = options.closeOutputAfter == std::size_t{0};
  if (outputClosedAtStart) output.closeRead();
  int outputFile = -1;
  if (options.standardOutputFile) {
    outputFile = open(options.standardOutputFile->c_str(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (outputFile < 0) throw std::runtime_error("cannot open the standard output file");
    output.closeRead();
  }
  uid_t nobodyUser = 0;
  gid_t nobodyGroup = 0;
  if (options.runAsNobody) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) throw std::runtime_error("no user nobody");
    nobodyUser = nobody->pw_uid;
    nobodyGroup = nobody->pw_gid;
  }
  const auto started = std::chrono::steady_clock::now();
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    becomeStandardStreams(input.readEnd, outputFile >= 0 ? outputFile : output.writeEnd,
                          error.writeEnd);
    // A file descriptor that the test's own parent left open (a lock held
    // by a wrapper) would use up one of the handles that a limit allows.
    ::close_range(3, ~0U, 0);
    if (chdir(workDirectory.c_str()) != 0) _exit(126);
    if (options.runAsNobody &&
        (setgroups(0, nullptr) != 0 || setgid(nobodyGroup) != 0 || setuid(nobodyUser) != 0)) {
      _exit(126);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, options.ignoreFileSizeSignal ? SIG_IGN : SIG_DFL);
    if (limited && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    if (handlesLimited && setrlimit(RLIMIT_NOFILE, &handles) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (outputFile >= 0) ::close(outputFile);
  input.closeRead();
  output.closeWrite();
  error.closeWrite();
  fcntl(input.writeEnd, F_SETFL, O_NONBLOCK);

  ProgramRun run;
  std::size_t inputDone = 0;
  if (options.standardInput.empty()) input.closeWrite();
  char buffer[4096];
  // Standard input is fed while both outputs are drained, so that no pipe
  // fills up while the other side waits.
  bool killPending = options.killAfter.has_value();
  while (input.writeEnd >= 0 || output.readEnd >= 0 || error.readEnd >= 0) {
    pollfd watched[3] = {
        {input.writeEnd, POLLOUT, 0}, {output.readEnd, POLLIN, 0}, {error.readEnd, POLLIN, 0}};
    timespec wait{};
    if (killPending) {
      const auto left = started + *options.killAfter - std::chrono::steady_clock::now();
      if (left <= std::chrono::nanoseconds::zero()) {
        ::kill(child, options.killSignal);
        killPending = false;
      } else {
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
        wait.tv_sec = static_cast<time_t>(nanoseconds / 1000000000);
        wait.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
      }
    }
    const int ready = ppoll(watched, 3, killPending ? &wait : nullptr, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("poll failed");
    }
    if (ready == 0) continue;
    if (watched[0].revents != 0) {
      const ssize_t n = ::write(input.writeEnd, options.standardInput.data() + inputDone,
                                options.standardInput.size() - inputDone);
      if (n > 0) inputDone += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
          inputDone == options.standardInput.size()) {
        input.closeWrite();  // the child sees the end of its input
      }
    }
    if (watched[1].revents != 0) {
      std::size_t wanted = sizeof buffer;
      if (options.closeOutputAfter) {
        wanted = std::min(wanted, *options.closeOutputAfter - run.standardOutput.size());
      }
      const ssize_t n = ::read(output.readEnd, buffer, wanted);
      if (n > 0) run.standardOutput.append(buffer, static_cast<std::size_t>(n));
      if ((n < 0 && errno != EINTR) || n == 0 ||
          (options.closeOutputAfter && run.standardOutput.size() == *options.closeOutputAfter)) {
        output.closeRead();
      }
    }
    if (watched[2].revents != 0) {
      const ssize_t n = ::read(error.readEnd, buffer, sizeof buffer);
      if (n > 0) run.standardError.append(buffer, static_cast<std::size_t>(n));
      if ((n < 0 && errno != EINTR) || n == 0) error.closeRead();
    }
  }
  if (!options.fakeDate.empty()) dropFakeTimeLeftovers(child);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.endSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (!run.standardError.empty()) {
    std::fwrite(run.standardError.data(), 1, run.standardError.size(), stderr);
  }
  return run;
}

HeldRun runProgramHeld(const std::filesystem::path& directory, ProgramOptions options,
                       const StepHold& hold,
                       const std::function<void(const std::string& step)>& atHold) {
  const TempDirectory handshake;
  const std::filesystem::path heldPath = handshake.path() / "held";
  const std::filesystem::path releasedPath = handshake.path() / "released";
  if (::mkfifo(heldPath.c_str(), 0600) != 0 || ::mkfifo(releasedPath.c_str(), 0600) != 0) {
    throw std::runtime_error("mkfifo failed");
  }
  // Open before the program starts, so that the program never waits to
  // open it (see held_steps_preload.cpp).
  const int held = ::open(heldPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (held < 0) throw std::runtime_error("cannot open the FIFO of the hold");
  options.preload.push_back(heldStepsLibrary());
  options.environment.push_back("QUORVEX_TEST_HOLD_PATHS=" + hold.pathPattern);
  options.environment.push_back("QUORVEX_TEST_HOLD_AT=" + std::to_string(hold.step));
  options.environment.push_back("QUORVEX_TEST_HOLD_HANDSHAKE=" + handshake.path().string());

  HeldRun result;
  Pipe finished;
  std::exception_ptr failure;
  std::thread running([&] {
    try {
      result.run = runProgram(directory, options);
    } catch (...) {
      failure = std::current_exception();
    }
    finished.closeWrite();
  });
  // The program either reaches the hold or ends. The hold's line arrives
  // whole, since it is shorter than a pipe's atomic write size.
  for (;;) {
    pollfd watched[2] = {{held, POLLIN, 0}, {finished.readEnd, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (watched[0].revents != 0) {
      char line[4096];
      const ssize_t n = ::read(held, line, sizeof line);
      if (n <= 0) {
        if (watched[1].revents != 0) break;
        continue;
      }
      result.heldStep.assign(line, static_cast<std::size_t>(n));
      if (result.heldStep.ends_with('\n')) result.heldStep.pop_back();
      try {
        atHold(result.heldStep);
      } catch (...) {
        failure = std::current_exception();
      }
      const int released = ::open(releasedPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (released >= 0) {
        (void)!::write(released, "go\n", 3);
        ::close(released);
      }
      break;
    }
    if (watched[1].revents != 0) break;
  }
  running.join();
  ::close(held);
  std::ifstream counted(handshake.path() / "steps");
  counted >> result.steps;
  if (failure) std::rethrow_exception(failure);
  return result;
}

std::string configText(const std::string& log, const std::string& plain, const std::string& ansi,
                       const std::string& days) {
  return "Quorvex configuration\r\n\r\n\r\n\r\n\r\n" + log + "\r\n" + plain + "\r\n" + ansi +
         "\r\n" + days + "\r\n";
}

std::string sentinelOf(const std::string& name) {
  return "sentinel of " + name + ", left by the test\r\n";
}

std::string inSmallFileSystem(const std::filesystem::path& where, const std::string& options,
                              const std::function<std::string()>& call) {
  int report[2];
  if (::pipe(report) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    std::string said = "refused";
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      // The child must end here whatever happens: past this frame it would
      // go on with the parent's tests.
      try {
        said = call();
      } catch (const std::exception& error) {
        said = std::string("threw: ") + error.what();
      }
    }
    (void)!::write(report[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string said;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  return said;
}

}  // namespace quorvex::testing
