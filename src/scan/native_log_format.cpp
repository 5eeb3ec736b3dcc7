// The native format's reading of a line. Most lines are neither dated nor
// export lines: only their working head is built (line_head.hpp), for the
// key and the comparison with "MESSAGES", and the whole working form for
// the lines that pass it.
#include "native_log_format.hpp"

#include <algorithm>

#include "scan/line_head.hpp"

namespace quorvex {

NativeLogFormat::NativeLogFormat(ScanTier tier) : tier_(runnableScanTier(tier)) {
  if (tier_ != ScanTier::exactSteps) blockMemory_ = std::make_unique<BlockScanMemory>();
}

LogLine NativeLogFormat::readLine(std::string_view rawLine) {
  LogLine line;
  const std::string_view trimmed = trimBoth(rawLine);
  const WorkingHead workingHead(trimmed);
  const std::string_view head = workingHead.view();
  const KeyText keyText(head);
  const Single dateKey = dateKeys_.valueOf(keyText.view());
  if (dateKey > 1) {
    const std::string_view key = keyText.view();
    std::copy(key.begin(), key.end(), keyText_.begin());
    line.kind = LogLineKind::dated;
    line.date = {std::string_view(keyText_.data(), key.size()), dateKey,
                 leftPart(rawLine, dateTextLength)};
    return line;
  }
  if (!textEquals(head, "MESSAGES")) return line;
  upperCaseInto(trimmed, working_);
  const int exportedPos = findText(working_, "EXPORTED :");
  if (exportedPos <= 0) return line;
  const ExportReading reading = readExportLine(working_, exportedPos);
  if (!reading.taken) {
    line.kind = LogLineKind::countsRefused;
    line.refusal = reading.refusal;
    return line;
  }
  line.kind = LogLineKind::areaCounts;
  line.counts.area = reading.name;
  line.counts.exported = reading.count;
  return line;
}

bool NativeLogFormat::takeBufferedLines(LogScan& scan) {
  if (!blockMemory_) return false;
#if QUORVEX_HAS_AVX2_TIER
  if (tier_ == ScanTier::avx2Blocks) return avx2_tier::takeBlockLines(scan, *blockMemory_);
#endif
  return plain_tier::takeBlockLines(scan, *blockMemory_);
}

void NativeLogFormat::startAgain() {
  if (blockMemory_) blockMemory_ = std::make_unique<BlockScanMemory>();
}

std::unique_ptr<LogFormat> nativeLogFormat(ScanTier tier) {
  return std::make_unique<NativeLogFormat>(tier);
}

}  // namespace quorvex
