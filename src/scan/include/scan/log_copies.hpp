// The rotated copies of a log, as logrotate and savelog leave them beside
// it in its directory: NAME.K and NAME.K.gz (K a whole number; a larger K
// is older), NAME-YYYYMMDD and NAME-YYYYMMDD.gz (an earlier date is older;
// these are older than every NAME.K). A copy compressed another way (.xz,
// .bz2, .zst) is a copy all the same, one that cannot be read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

}  // namespace quorvex
