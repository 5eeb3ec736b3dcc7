// The head of a log line: the first 8 characters of its working form (the
// trimmed line, upper-cased), which is all that the date key and the test
// for an export line look at, and the date key taken from it. Both are
// built in place, without allocating, for every line of the log.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "basic/byte_scan.hpp"

namespace quorvex {

inline constexpr std::size_t workingHeadLength = 8;

class WorkingHead {
 public:
  explicit WorkingHead(std::string_view trimmed)
      : length_(std::min(trimmed.size(), workingHeadLength)) {
    if (length_ == workingHeadLength) {
      // The common case: all eight bytes at once.
      storeEight(bytes_.data(), upperCaseEight(loadEight(trimmed.data())));
      return;
    }
    upperCaseBytesReference(trimmed.data(), length_, bytes_.data());
  }
  std::string_view view() const { return std::string_view(bytes_.data(), length_); }

 private:
  std::array<char, workingHeadLength> bytes_{};
  std::size_t length_;
};

// The date key: the working form's characters 7 and 8, 1 and 2, then 4 and
// 5, each piece shorter or empty when the line is short (YYMMDD for a line
// that begins MM-DD-YY). All of them lie in the working head.
class KeyText {
 public:
  explicit KeyText(std::string_view head) {
    if (head.size() == workingHeadLength) {
      // The common case: every piece complete.
      bytes_ = {head[6], head[7], head[0], head[1], head[3], head[4]};
      length_ = bytes_.size();
      return;
    }
    append(head, 7);
    append(head, 1);
    append(head, 4);
  }
  std::string_view view() const { return std::string_view(bytes_.data(), length_); }

 private:
  // Appends the two characters from position start (1-based), fewer at the
  // end.
  void append(std::string_view head, std::size_t start) {
    for (std::size_t i = start - 1; i < start + 1 && i < head.size(); ++i)
      bytes_[length_++] = head[i];
  }

  std::array<char, 6> bytes_{};
  std::size_t length_ = 0;
};

}  // namespace quorvex
