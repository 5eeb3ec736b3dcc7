// The program's entry: the command line first (usage, version, or a refusal
// that touches no file), then one run on the host's files and console. A
// failure anywhere in the run arrives here as a RunFailure and is reported
// once. The diagnostics go to standard error after the console has given
// the terminal back, so that they stand below the last picture.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_console.hpp"
#include "host/host_file_system.hpp"
#include "run/command_line.hpp"
#include "run/diagnostics.hpp"
#include "run/run_sequence.hpp"

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "0"
#endif

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quorvex::CommandLineChoice choice = quorvex::chooseAction(arguments);
  switch (choice.action) {
    case quorvex::CommandLineAction::showUsage:
      std::fwrite(quorvex::usageText.data(), 1, quorvex::usageText.size(), stdout);
      return 0;
    case quorvex::CommandLineAction::showVersion:
      std::fputs("quorvex " QUORVEX_VERSION "\n", stdout);
      return 0;
    case quorvex::CommandLineAction::refuse:
      std::fputs(quorvex::refusalLine(choice.refused).c_str(), stderr);
      return quorvex::commandLineRefused;
    case quorvex::CommandLineAction::run:
      break;
  }

  // A file-size limit (ulimit -f) then fails the write that crosses it, which
  // is reported as a full disk, instead of killing the run in mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  quorvex::HostFileSystem disk;
  quorvex::FileTable files(disk);
  auto record = std::make_unique<quorvex::RunRecord>();
  int status = 0;
  {
    quorvex::HostConsole host;
    status = quorvex::runAndReport(files, host.console(), *record);
  }  // the terminal is given back here
  const std::string diagnostics = quorvex::diagnosticsText(*record);
  if (!diagnostics.empty()) std::fwrite(diagnostics.data(), 1, diagnostics.size(), stderr);
  return status;
}
