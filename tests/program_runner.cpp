// Process plumbing for whole-program tests.
#include "program_runner.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quorvex::testing {

// Gives a test a scratch directory and runs the program in it as a child process joined by two
// pipes. A test fills the directory with write, often with bytes from configText, then calls
// runProgram and looks at the result through read and exists. runProgram forks, feeds all of the
// input, drains the output to its end and only then collects the exit status. The directory goes
// with its object, so files must be checked while that object lives.
TempDirectory::TempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvex-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // Read-only files made by a test must not keep the directory from going.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
    // The iterator enters a directory only when the loop moves on, so rights added here come in
    // time for the descent.
    std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::write(const std::string& name, const std::string& bytes) const {
  std::filesystem::create_directories((path_ / name).parent_path());
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string TempDirectory::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  // A file that cannot be opened yields an empty string, the same as an empty file; exists tells
  // them apart.
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

namespace {

std::string programPath() {
  const char* path = std::getenv("QUORVEX_BINARY");
  if (path == nullptr) throw std::runtime_error("QUORVEX_BINARY is not set");
  return path;
}

}  // namespace

ProgramRun runProgram(const std::filesystem::path& directory, const ProgramOptions& options) {
  std::string binary = programPath();
  std::string fakeTime = options.fakeDate + " 12:00:00";
  std::vector<std::string> words;
  if (!options.fakeDate.empty()) {
    words = {"faketime", fakeTime};
  }
  words.push_back(binary);
  if (!options.arguments.empty()) words.push_back(options.arguments);

  int input[2];
  int output[2];
  if (pipe(input) != 0 || pipe(output) != 0) throw std::runtime_error("pipe failed");
  pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    dup2(input[0], 0);
    dup2(output[1], 1);
    close(input[0]);
    // Holding this writing end, the child would never see the end of its own standard input.
    close(input[1]);
    close(output[0]);
    close(output[1]);
    // _exit skips the parent's buffered output and exit handlers, which the fork copied; 126 or
    // 127 then shows up as the run's exit status.
    if (chdir(directory.c_str()) != 0) _exit(126);
    // The sanitizer runtime must not object to libfaketime coming first.
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=1", 1);
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(input[0]);
  // With this copy left open, the read loop below would never meet the end of the output.
  close(output[1]);
  // Standard input is small; write it whole, then close so the child sees its end.
  std::size_t done = 0;
  while (done < options.standardInput.size()) {
    ssize_t n =
        ::write(input[1], options.standardInput.data() + done, options.standardInput.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  close(input[1]);
  ProgramRun run;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.standardOutput.append(buffer, static_cast<std::size_t>(n));
  }
  close(output[0]);
  int status = 0;
  // Waiting before the drain could hang, with the child blocked on a full pipe.
  waitpid(child, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string configText(const std::string& log, const std::string& plain, const std::string& ansi,
                       const std::string& days) {
  return "Quorvex configuration\r\n\r\n\r\n\r\n\r\n" + log + "\r\n" + plain + "\r\n" + ansi +
         "\r\n" + days + "\r\n";
}

}  // namespace quorvex::testing
