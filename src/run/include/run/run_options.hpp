// What the command line asks of a run besides its configuration: whether
// it may write, which copies of the log it reads, and the further outputs
// with their choices. The directory a run starts in (-C) is taken by the
// entry before the run begins.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bulletin/ftn_address.hpp"
#include "scan/scan_tier.hpp"

namespace quorvex {

// --post with its addresses and directory: the plain bulletin posted to an
// echo area in a new packet in the outbound directory.
struct EchoPostOptions {
  std::string area;
  FtnAddress from;
  FtnAddress to;
  std::string outbound;
  std::string password;  // empty for none; never shown
};

struct RunOptions {
  // -n, --dry-run: the run as usual, but no file is made or replaced; the
  // plain bulletin that would have been written is printed at the end.
  bool dryRun = false;
  // --no-rotated: the live log alone, without its rotated copies.
  bool readRotatedCopies = true;
  // --utf8, --html, --json: further outputs, their paths taken as the
  // configuration's are (relative ones from the run's directory).
  std::optional<std::string> utf8Path;
  std::optional<std::string> htmlPath;
  std::optional<std::string> jsonPath;
  // --pipe, --ctrl-a: the ANSI bulletin in boards' pipe or Ctrl-A codes.
  std::optional<std::string> pipePath;
  std::optional<std::string> ctrlAPath;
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
  // The tier the log is scanned on: the best one of the processor, or
  // another that a test or a benchmark asks for (scan_tier.hpp).
  ScanTier scanTier = bestScanTier();
};

}  // namespace quorvex
