// Runs the real quorvex executable for whole-program tests: in a temporary
// directory of its own, optionally under faketime with a fixed date, with the
// given bytes as standard input, capturing standard output and the exit
// status.
#pragma once

#include <filesystem>
#include <string>

namespace quorvex::testing {

class TempDirectory {
 public:
  TempDirectory();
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

struct ProgramOptions {
  // "YYYY-MM-DD": run under faketime at noon of that day; empty: real time.
  std::string fakeDate;
  std::string standardInput;
  std::string arguments;  // one argument, or empty for none
};

struct ProgramRun {
  int exitStatus = -1;  // -1 when ended by a signal
  std::string standardOutput;
};

ProgramRun runProgram(const std::filesystem::path& directory, const ProgramOptions& options = {});

// The nine lines of a configuration file naming the log, the two bulletins
// and the window of days.
std::string configText(const std::string& log, const std::string& plain, const std::string& ansi,
                       const std::string& days);

}  // namespace quorvex::testing
