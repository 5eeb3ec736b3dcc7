// The program's entry: the command line's two informational options, then
// one run on the host's files and console. A failure anywhere in the run
// arrives here as a RunFailure and is reported once.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/host_console.hpp"
#include "host/host_file_system.hpp"
#include "run/run_sequence.hpp"

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "0"
#endif

namespace {

constexpr const char* usageText =
    "Usage: quorvex\n"
    "\n"
    "Reads QUORVEX.CFG in the current directory, scans the mail program's\n"
    "activity log that it names over the configured window of days, and writes\n"
    "the plain and the ANSI area bulletin and NOTUSED.LST.\n"
    "Q stops the scan early; the bulletins are then written from what was counted.\n"
    "\n"
    "Exit status: 0 for a normal end, otherwise the number of the failure reported.\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "See quorvex(1) for the configuration file.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(usageText, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("quorvex " QUORVEX_VERSION "\n", stdout);
    return 0;
  }

  // A file-size limit (ulimit -f) then fails the write that crosses it, which
  // is reported as a full disk, instead of killing the run in mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  quorvex::HostFileSystem disk;
  quorvex::FileTable files(disk);
  quorvex::HostConsole host;
  auto record = std::make_unique<quorvex::RunRecord>();
  return quorvex::runAndReport(files, host.console(), *record);
}
