// The rotated copies of a log among the entries of its directory: the
// numbered and the dated forms, plain and compressed, newest first; other
// entries (the log itself, a backup of another name, another log that
// begins with the same letters) are no copies.
#include "scan/log_copies.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

using C = CopyCompression;

TEST(LogCopies, TheCopiesOfALogNewestFirst) {
  const std::vector<std::string> entries = {
      "mail.log",          "mail.log.10.gz",       "mail.log.2.gz", "mail.log.1",
      "mail.log-20261201", "mail.log-20261215.gz", "mail.log.3.xz", "mail.log.4.bz2",
      "mail.log.5.zst",    "mail.log.old",         "mail.logs",     "mail.log.1.bak",
      "mail.log-2026121",  "mail.log-20261341",    "MAIL.LOG.1",    "other.log.1",
      "mail.log.",         "mail.log-x.gz"};
  const std::vector<LogCopy> expected = {
      {"mail.log.1", C::none, ""},
      {"mail.log.2.gz", C::gzip, ".gz"},
      {"mail.log.3.xz", C::other, ".xz"},
      {"mail.log.4.bz2", C::other, ".bz2"},
      {"mail.log.5.zst", C::other, ".zst"},
      {"mail.log.10.gz", C::gzip, ".gz"},
      {"mail.log-20261215.gz", C::gzip, ".gz"},
      {"mail.log-20261201", C::none, ""},
  };
  EXPECT_EQ(rotatedCopiesOf("mail.log", entries), expected);
  EXPECT_TRUE(rotatedCopiesOf("quiet.log", entries).empty());
}

TEST(LogCopies, APlainCopyComesBeforeAGzippedOneOfTheSameNumber) {
  EXPECT_EQ(rotatedCopiesOf("L", {"L.1.gz", "L.1"}),
            (std::vector<LogCopy>{{"L.1", C::none, ""}, {"L.1.gz", C::gzip, ".gz"}}));
}

}  // namespace
}  // namespace quorvex
