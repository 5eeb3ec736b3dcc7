// What the options ask of a run besides its configuration: whether it may
// write, which copies of the log it reads, and the further outputs with
// their choices. The directory a run starts in (-C) is taken by the entry
// before the run begins.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/ftn_address.hpp"
#include "scan/scan_tier.hpp"
#include "scan/tosser_log_formats.hpp"

namespace quorvex {

// --post with its addresses and directory: the plain bulletin posted to an
// echo area in a new packet in the outbound directory.
struct EchoPostOptions {
  std::string area;
  FtnAddress from;
  FtnAddress to;
  std::string outbound;
  std::string password;  // empty for none; never shown
  friend bool operator==(const EchoPostOptions&, const EchoPostOptions&) = default;
};

// The options of a post as they are given, in the options file or on the
// command line; checked together once both are read.
struct GivenPost {
  std::optional<std::string> area;
  std::optional<FtnAddress> from;
  std::optional<FtnAddress> to;
  std::optional<std::string> outbound;
  std::optional<std::string> password;
  friend bool operator==(const GivenPost&, const GivenPost&) = default;
};

// The environment variable through which the tests shorten the wait for
// a store held by another run (milliseconds).
inline constexpr const char* storeWaitVariable = "QUORVEX_STORE_WAIT_MS";

struct RunOptions {
  // -n, --dry-run: the run as usual, but no file is made or replaced; the
  // plain bulletin that would have been written is printed at the end.
  bool dryRun = false;
  // --no-rotated: the live log alone, without its rotated copies.
  bool readRotatedCopies = true;
  // --log-format=NAME: the tosser whose log line 6 names; empty for auto,
  // chosen by the log's first lines.
  std::optional<LogFormatName> logFormat;
  // --count=exported|imported|all: what the bulletins count of a log that
  // gives imports.
  CountedFigure counted = CountedFigure::exported;
  // The paths of the further outputs asked for, each under the name of its
  // option ("html"), taken as the configuration's paths are (relative ones
  // from the run's directory).
  std::map<std::string, std::string, std::less<>> outputPaths;
  // --post with --from, --to, --outbound and --packet-password as they
  // were given, and the post they make once checked together.
  GivenPost postGiven;
  std::optional<EchoPostOptions> post;
  // --sauce: the ANSI bulletin (and the UTF-8 one) end with a SAUCE record.
  bool sauce = false;
  // --top=N: the bulletins list only the first N areas of their order; 0
  // lists them all.
  int top = 0;
  // --exclude=PATTERN: areas whose whole name matches one of these shell
  // patterns (* and ?, without regard to case) are left out as if their
  // export lines were not in the log.
  std::vector<std::string> excludes;
  // --title=TEXT: the board's name in UTF-8, for the page and the SAUCE
  // record; empty: the bulletins' title line.
  std::string title;
  // -q, --quiet: no redirected stream on standard output.
  bool quiet = false;
  // --history=FILE: the store of the counts of every day across runs;
  // empty for none.
  std::string historyPath;
  // --history-import: every rotated copy of the log is read for the store,
  // not only those the window needs.
  bool historyImport = false;
  // How long a run waits for another run that holds the store: a minute,
  // or what the tests ask for through storeWaitVariable.
  std::chrono::milliseconds storeWait = std::chrono::minutes(1);
  // The options file that was read, for the outputs that must not be it;
  // empty when none was.
  std::string optionsFile;

  friend bool operator==(const RunOptions&, const RunOptions&) = default;
  // The tier the log is scanned on: the best one of the processor, or
  // another that a test or a benchmark asks for (scan_tier.hpp).
  ScanTier scanTier = bestScanTier();
};

}  // namespace quorvex
