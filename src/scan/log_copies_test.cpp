// The rotated copies of a log among the entries of its directory: the
// numbered and the dated forms (with an hour or without), plain and
// compressed, each form newest first; other entries (the log itself, a
// backup of another name, another log that begins with the same letters)
// are not copies.
#include "scan/log_copies.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// Each copy as its name, then "+" for a dated one and its compression's
// ending.
std::vector<std::string> described(const std::vector<LogCopy>& copies) {
  std::vector<std::string> names;
  for (const LogCopy& copy : copies) {
    names.push_back(copy.entry + (copy.dated ? " +" : " ") +
                    (copy.compression != nullptr ? std::string(copy.compression->ending) : ""));
  }
  return names;
}

TEST(LogCopies, TheCopiesOfALogEachFormNewestFirst) {
  const std::vector<std::string> entries = {
      "mail.log",          "mail.log.10.gz",       "mail.log.2.gz",       "mail.log.1",
      "mail.log-20261201", "mail.log-20261215.gz", "mail.log.3.xz",       "mail.log.4.bz2",
      "mail.log.5.zst",    "mail.log.old",         "mail.logs",           "mail.log.1.bak",
      "mail.log-2026121",  "mail.log-20261341",    "MAIL.LOG.1",          "other.log.1",
      "mail.log.",         "mail.log-x.gz",        "mail.log-2026121507", "mail.log-2026121524",
      "mail.log.1.gz",     "mail.log-202612151"};
  const std::vector<std::string> expected = {
      "mail.log.1 ",         "mail.log.1.gz .gz",     "mail.log.2.gz .gz",
      "mail.log.3.xz .xz",   "mail.log.4.bz2 .bz2",   "mail.log.5.zst .zst",
      "mail.log.10.gz .gz",  "mail.log-2026121507 +", "mail.log-20261215.gz +.gz",
      "mail.log-20261201 +",
  };
  EXPECT_EQ(described(rotatedCopiesOf("mail.log", entries)), expected);
  EXPECT_TRUE(rotatedCopiesOf("quiet.log", entries).empty());
}

TEST(LogCopies, ATossersOwnCopiesNumberedBeforeTheEnding) {
  const std::vector<std::string> entries = {
      "sbbsecho.log",      "sbbsecho.2.log", "sbbsecho.0.log",       "sbbsecho.10.log",
      "sbbsecho.log.1",    "sbbsecho..log",  "sbbsecho.x.log",       "sbbsecho.1.txt",
      "sbbsecho.1.log.gz", "sbbsecho-1.log", "sbbsecho.20261201.log"};
  // sbbsecho compresses none of them.
  const std::vector<std::string> expected = {"sbbsecho.0.log ", "sbbsecho.log.1 ",
                                             "sbbsecho.2.log ", "sbbsecho.10.log ",
                                             "sbbsecho.20261201.log "};
  EXPECT_EQ(described(rotatedCopiesOf("sbbsecho.log", entries, true)), expected);
  // Without, only the forms of logrotate and savelog.
  EXPECT_EQ(described(rotatedCopiesOf("sbbsecho.log", entries)),
            std::vector<std::string>{"sbbsecho.log.1 "});
}

}  // namespace
}  // namespace quorvex
