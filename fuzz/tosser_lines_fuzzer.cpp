// Reads arbitrary lines as another tosser's log: the first byte chooses the
// format, the rest is split at line feeds and each line read in turn, with
// the further areas of a line after it. Every areas' counts line must name
// an upper-case area without blanks and give whole counts from 0 up; every
// date given must be a real day of the native key and date texts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz_support.hpp"
#include "scan/tosser_log_formats.hpp"

namespace {

using quorvex::LogLine;
using quorvex::LogLineKind;
using quorvex::fuzz::check;

QUORVEX_FUZZ_UNTRACED void checkCounts(const quorvex::AreaCounts& counts) {
  check(!counts.area.empty(), "a counts line names an area");
  for (const char c : counts.area) {
    check(c != ' ' && c != '\t' && !(c >= 'a' && c <= 'z'), "the area is one upper-case word",
          counts.area);
  }
  for (const quorvex::Single count : {counts.exported, counts.imported, counts.duplicates}) {
    check(count >= 0 && count < 1e7f && count == static_cast<float>(static_cast<long>(count)),
          "a count is a whole number the scan takes exactly");
  }
}

QUORVEX_FUZZ_UNTRACED void checkLine(const LogLine& line) {
  if (line.kind == LogLineKind::areaCounts) checkCounts(line.counts);
  if (line.kind == LogLineKind::dated || line.date.key > 1) {
    check(line.date.keyText.size() == 6 && line.date.dateText.size() == 8, "a date's texts",
          line.date.dateText);
    const int month = (line.date.dateText[0] - '0') * 10 + (line.date.dateText[1] - '0');
    const int day = (line.date.dateText[3] - '0') * 10 + (line.date.dateText[4] - '0');
    check(month >= 1 && month <= 12 && day >= 1 && day <= 31, "a date is a real day",
          line.date.dateText);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr quorvex::LogFormatName formats[] = {
      quorvex::LogFormatName::hpt, quorvex::LogFormatName::sbbsecho, quorvex::LogFormatName::squish,
      quorvex::LogFormatName::crashmail, quorvex::LogFormatName::enigma};
  const std::unique_ptr<quorvex::LogFormat> format =
      quorvex::tosserLogFormat(formats[data[0] % 5], quorvex::CalendarDate{2027, 1, 3});
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view raw = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    checkLine(format->readLine(raw));
    LogLine further;
    while (format->moreCounts(further)) checkLine(further);
  }
  return 0;
}
