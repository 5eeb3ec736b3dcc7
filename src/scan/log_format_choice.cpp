// The names of the log formats, and the automatic choice among them.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "scan/tosser_log_formats.hpp"

namespace quorvex {
namespace {

constexpr std::array<std::pair<LogFormatName, std::string_view>, 6> formatNames = {{
    {LogFormatName::native, "native"},
    {LogFormatName::hpt, "hpt"},
    {LogFormatName::sbbsecho, "sbbsecho"},
    {LogFormatName::squish, "squish"},
    {LogFormatName::crashmail, "crashmail"},
    {LogFormatName::enigma, "enigma"},
}};

}  // namespace

std::string_view nameOf(LogFormatName format) {
  for (const auto& [name, text] : formatNames) {
    if (name == format) return text;
  }
  return {};
}

std::optional<LogFormatName> logFormatNamed(std::string_view text) {
  for (const auto& [name, known] : formatNames) {
    if (known == text) return name;
  }
  return std::nullopt;
}

std::unique_ptr<LogFormat> tosserLogFormat(LogFormatName format, CalendarDate today,
                                           ScanTier tier) {
  switch (format) {
    case LogFormatName::hpt:
      return hptLogFormat(tier);
    case LogFormatName::sbbsecho:
      return sbbsechoLogFormat(tier);
    case LogFormatName::squish:
      return squishLogFormat(today, tier);
    case LogFormatName::crashmail:
      return crashmailLogFormat(tier);
    case LogFormatName::enigma:
      return enigmaLogFormat(tier);
    case LogFormatName::native:
      break;
  }
  return nullptr;
}

LogFormatName chooseLogFormat(std::span<const std::string_view> firstLines, CalendarDate today) {
  const std::span<const std::string_view> lines =
      firstLines.first(std::min(firstLines.size(), linesLookedAt));
  // The native reading decides first: one dated line of it and the log is
  // native, whatever else its lines resemble. Its dated lines are many:
  // sbbsecho's stamps, and hpt's times from HH:M2:SS on ("1 23:59:00" keys
  // 9:1 3:), read as dated, so those logs are read as native unless the
  // option names their format.
  const std::unique_ptr<LogFormat> native = nativeLogFormat(ScanTier::exactSteps);
  for (const std::string_view line : lines) {
    if (native->readLine(line).kind == LogLineKind::dated) return LogFormatName::native;
  }
  for (const auto& [name, text] : formatNames) {
    if (name == LogFormatName::native) continue;
    const std::unique_ptr<LogFormat> format = tosserLogFormat(name, today);
    for (const std::string_view line : lines) {
      const LogLine read = format->readLine(line);
      if (read.kind != LogLineKind::plain) return name;
    }
  }
  return LogFormatName::native;
}

}  // namespace quorvex
