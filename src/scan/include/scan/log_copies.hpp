// The rotated copies of a log, as logrotate and savelog leave them beside
// it in its directory: NAME.K and NAME.K.gz (K a whole number; a larger K
// is older), NAME-YYYYMMDD and NAME-YYYYMMDD.gz (an earlier date is older;
// these are older than every NAME.K). A copy compressed another way (.xz,
// .bz2, .zst) is a copy all the same, one that cannot be read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basic/single_real.hpp"
#include "basic/warnings.hpp"
#include "disk/line_files.hpp"
#include "screen/console.hpp"

namespace quorvex {

enum class CopyCompression : unsigned char { none, gzip, other };

struct LogCopy {
  std::string entry;  // the copy's name in the log's directory
  CopyCompression compression = CopyCompression::none;
  std::string ending;  // the compression's ending (".gz", ".xz"), or empty
  friend bool operator==(const LogCopy&, const LogCopy&) = default;
};

// The copies of the log whose entry is logEntry among a directory's
// entries, newest first.
std::vector<LogCopy> rotatedCopiesOf(std::string_view logEntry,
                                     const std::vector<std::string>& entries);

// A file that the scan reads as a part of the log.
struct LogFile {
  // The log as the configuration wrote it; a copy as the directory of that
  // path followed by the copy's name, with the log's configuration line.
  ConfiguredPath path;
  bool gzipped = false;
  bool live = true;  // the log itself, which the mail program may be writing
};

// The files the scan reads for the log at logPath, oldest first and the
// log itself last. Its rotated copies are wanted when readRotatedCopies and
// the log's first dated line is inside the window of days (or it has
// none): they are taken from the newest back until one whose first dated
// line is older than the window. Passed over with a warning, and no line
// read twice: a copy that is not older than the next newer file taken (a
// backup); one compressed another way, or damaged gzip data, which ends the
// taking (the older copies would leave a gap). The copies are read here up
// to their first dated line, a gzip one to its end.
std::vector<LogFile> logFilesToRead(const ConfiguredPath& logPath, Single days,
                                    bool readRotatedCopies, FileTable& files, Console& console,
                                    Warnings& warnings);

}  // namespace quorvex
