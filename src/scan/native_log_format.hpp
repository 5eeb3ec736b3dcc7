// The mail program's own log as a log format. Its lines are read one at a
// time by readLine, the plain reading that every other way of reading them
// is held to; on a block tier the block path (log_blocks.hpp) takes the
// common lines straight from the read buffer in between and hands every
// other line to the scan's steps through readLine.
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "basic/text_ops.hpp"
#include "log_blocks.hpp"
#include "log_scan_steps.hpp"
#include "scan/log_format.hpp"
#include "scan/scan_tier.hpp"

namespace quorvex {

class NativeLogFormat final : public LogFormat {
 public:
  explicit NativeLogFormat(ScanTier tier);

  // A line whose key (the working head's characters 7, 8, 1, 2, 4 and 5)
  // reads above 1 is dated; one whose head is "MESSAGES" and that holds
  // "EXPORTED :" holds an area's export count; any other is plain.
  LogLine readLine(std::string_view rawLine) override;
  bool takeBufferedLines(LogScan& scan) override;
  // The block path's memory knows the slots of the areas met so far.
  void startAgain() override;

 private:
  ScanTier tier_;
  // The block path's memory is large: made only for a tier that uses it.
  std::unique_ptr<BlockScanMemory> blockMemory_;
  DateKeyReader dateKeys_;
  std::array<char, 6> keyText_{};  // of the last dated line read
  Text working_;                   // the whole working form, built for "MESSAGES" lines only
};

}  // namespace quorvex
