// The program's entry point. It reads the command line first (usage,
// version, or a refusal that touches no file), enters the directories of
// -C, reads the options file and applies the command line's options over
// it, then makes one run on the host's files and console, or, for a dry
// run, on a file system that keeps what the run writes in memory. A failure
// anywhere in the run arrives here as a RunFailure and is reported once.
// The dry run's plain bulletin and the diagnostics are written after the
// console has given the terminal back, so that they appear below the last
// screen.
#include <sysexits.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/dry_run_file_system.hpp"
#include "disk/full_file_name.hpp"
#include "host/host_console.hpp"
#include "host/host_file_system.hpp"
#include "host/standard_streams.hpp"
#include "run/command_line.hpp"
#include "run/diagnostics.hpp"
#include "run/options_file.hpp"
#include "run/run_sequence.hpp"
#include "scan/scan_tier.hpp"

#ifndef QUORVEX_VERSION
#define QUORVEX_VERSION "0"
#endif

namespace {

void writeOut(std::FILE* stream, std::string_view bytes) {
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), stream);
  std::fflush(stream);
}

// Whether a run would create QUORVEX.CFG, because it cannot be opened. A
// name that cannot be resolved is left to the run, which reports it.
bool configurationMissing(quorvex::FileSystem& disk) {
  try {
    const quorvex::Text fullName = quorvex::fullFileName(quorvex::configFileName, disk);
    const quorvex::DiskResult<quorvex::DiskHandle> opened =
        disk.openExisting(fullName, quorvex::DiskAccess::read);
    if (opened.ok()) disk.close(opened.value);
    return opened.error == quorvex::DiskError::fileNotFound;
  } catch (const quorvex::RunFailure&) {
    return false;
  }
}

// Prints the plain bulletin that the dry run would have written. A terminal
// gets it with '?' for the control bytes it would act on, as it does for
// the redirected output; a file or a pipe gets the bulletin's own bytes.
void printPlainBulletin(quorvex::DryRunFileSystem& disk, const quorvex::RunRecord& record) {
  if (!record.configured) return;
  std::optional<std::string_view> bulletin;
  try {
    bulletin =
        disk.committedOutput(quorvex::fullFileName(record.settings.plainBulletinPath.path, disk));
  } catch (const quorvex::RunFailure&) {
    return;  // a name that the run could not open either
  }
  if (!bulletin) return;
  if (::isatty(STDOUT_FILENO) != 1) {
    writeOut(stdout, *bulletin);
    return;
  }
  std::string shown(*bulletin);
  for (char& c : shown) {
    if (c != '\r' && c != '\n' && quorvex::isControlByte(c, quorvex::ControlBytes::withC1)) {
      c = '?';
    }
  }
  writeOut(stdout, shown);
}

// Reads the run's options: those of the options file (quorvex.conf when it
// is there, or the one --options names), then the command line's over
// them. Returns the problem that refuses the run, else the empty string.
std::string readRunOptions(const quorvex::CommandLine& line, quorvex::RunOptions& options) {
  const bool named = line.optionsFile.has_value();
  const std::string fileName = named ? *line.optionsFile : std::string(quorvex::optionsFileName);
  if (!fileName.empty()) {
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) {
      // Only quorvex.conf, which was not asked for by name, may be missing.
      if (named || errno != ENOENT) return quorvex::unopenableOptionsFile(fileName, errno);
    } else {
      std::string problem = quorvex::readOptionsFile(file, fileName, options);
      std::fclose(file);
      if (!problem.empty()) return problem;
      options.optionsFile = fileName;
    }
  }
  quorvex::applyGivenOptions(line, options);
  return quorvex::checkRunOptions(options, line.options);
}

// What standard error gets after the run: the failures first, then the
// ignored arguments, then the run's warnings.
std::string diagnosticsAfter(const quorvex::RunRecord& record, const quorvex::CommandLine& line) {
  std::string lines;
  if (!record.refusal.empty()) lines += quorvex::refusalLine(record.refusal);
  if (record.failure) lines += quorvex::failureDiagnostic(*record.failure);
  for (const quorvex::RunFailure& closing : record.closingFailures) {
    lines += quorvex::failureDiagnostic(closing);
  }
  lines += quorvex::ignoredArgumentWarnings(line);
  lines += record.warnings.text();
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  // Without the null device on a closed standard stream, its file
  // descriptor would be taken by a file of the run; there is then nowhere
  // to report the problem.
  if (!quorvex::openClosedStandardStreams()) return EX_OSERR;
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quorvex::CommandLine line = quorvex::readCommandLine(arguments);
  switch (line.action) {
    case quorvex::CommandLineAction::showUsage:
      writeOut(stdout, quorvex::usageText);
      return 0;
    case quorvex::CommandLineAction::showVersion:
      writeOut(stdout, "quorvex " QUORVEX_VERSION "\n");
      return 0;
    case quorvex::CommandLineAction::refuse:
      writeOut(stderr, quorvex::refusalLine(line.problem));
      return quorvex::commandLineRefused;
    case quorvex::CommandLineAction::run:
      break;
  }
  for (const quorvex::GivenValue& directory : line.directories) {
    if (::chdir(directory.value.c_str()) != 0) {
      writeOut(stderr, quorvex::refusalLine(quorvex::unenterableDirectory(directory, errno)));
      return quorvex::commandLineRefused;
    }
  }

  quorvex::RunOptions options;
  if (const std::string problem = readRunOptions(line, options); !problem.empty()) {
    writeOut(stderr, quorvex::refusalLine(problem));
    return quorvex::commandLineRefused;
  }
  // The scan tier can be chosen for the whole-program tests and the
  // benchmarks, which compare the block path with the exact steps.
  if (const char* tier = std::getenv(quorvex::scanTierVariable)) {
    const std::optional<quorvex::ScanTier> named = quorvex::scanTierNamed(tier);
    if (!named) {
      writeOut(stderr, "quorvex: " + std::string(quorvex::scanTierVariable) + "=" + tier +
                           ": no scan tier (exact, plain or avx2)\n");
      return quorvex::commandLineRefused;
    }
    options.scanTier = *named;
  }

  // The tests of a store held by another run wait less than a minute.
  if (const char* wait = std::getenv(quorvex::storeWaitVariable)) {
    options.storeWait = std::chrono::milliseconds(std::strtoll(wait, nullptr, 10));
  }

  // With SIGXFSZ ignored, a file-size limit (ulimit -f) fails the write
  // that crosses it, which is reported as a full disk, instead of killing
  // the run in mid-file.
  std::signal(SIGXFSZ, SIG_IGN);
  quorvex::HostFileSystem hostDisk;
  std::optional<quorvex::DryRunFileSystem> dryDisk;
  if (options.dryRun) {
    dryDisk.emplace(hostDisk);
    // A dry run does not create the configuration, so there is nothing to
    // read: the run ends as one that created it would.
    if (configurationMissing(*dryDisk)) {
      writeOut(stderr, quorvex::ignoredArgumentWarnings(line) +
                           "quorvex: warning: " + std::string(quorvex::configFileName) +
                           ": missing; a dry run does not create it (without -n it is "
                           "created empty: fill in lines 6 to 9, see quorvex(1))\n");
      return quorvex::configurationMissingStatus;
    }
  }
  quorvex::FileSystem& disk = dryDisk ? static_cast<quorvex::FileSystem&>(*dryDisk)
                                      : static_cast<quorvex::FileSystem&>(hostDisk);
  quorvex::FileTable files(disk);
  auto record = std::make_unique<quorvex::RunRecord>();
  record->options = options;
  int status = 0;
  {
    quorvex::HostConsole host(options.quiet);
    status = quorvex::runAndReport(files, host.console(), *record);
  }  // the terminal is given back here
  if (dryDisk) printPlainBulletin(*dryDisk, *record);
  writeOut(stderr, diagnosticsAfter(*record, line));
  return status;
}
