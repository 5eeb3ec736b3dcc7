// exact_run: the whole run on the host as the program makes it, with the
// log read one line at a time through the exact steps only (no block path).
// The benchmark script runs it beside quorvex on each of its logs and
// compares the standard output and the files written, byte for byte.
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "host/host_console.hpp"
#include "host/host_file_system.hpp"
#include "run/diagnostics.hpp"
#include "run/run_sequence.hpp"
#include "scan/scan_tier.hpp"

int main() {
  std::signal(SIGXFSZ, SIG_IGN);
  const quorvex::ScanTierForTests exactSteps(quorvex::ScanTier::exactSteps);
  quorvex::HostFileSystem disk;
  quorvex::FileTable files(disk);
  auto record = std::make_unique<quorvex::RunRecord>();
  int status = 0;
  {
    quorvex::HostConsole host;
    status = quorvex::runAndReport(files, host.console(), *record);
  }
  const std::string diagnostics = quorvex::diagnosticsText(*record);
  if (!diagnostics.empty()) std::fwrite(diagnostics.data(), 1, diagnostics.size(), stderr);
  return status;
}
