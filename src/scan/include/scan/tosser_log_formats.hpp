// The logs of the tossers that most boards run today, read as log formats
// (log_format.hpp): each reads its tosser's per-area lines into an area's
// counts (exported, and the imported and duplicates that the tosser logs)
// and its timestamps into the dates of a native log, so that the scan
// treats them as it treats the native log. Lines of no form, and the
// totals of a run that resemble an area's line, are plain lines.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "basic/calendar_date.hpp"
#include "scan/log_format.hpp"
#include "scan/scan_tier.hpp"

namespace quorvex {

enum class LogFormatName : std::uint8_t { native, hpt, sbbsecho, squish, crashmail, enigma };

// "native", "hpt", ... as the option names them; and back (empty for a
// name of no format).
std::string_view nameOf(LogFormatName format);
std::optional<LogFormatName> logFormatNamed(std::string_view name);

// hpt's log: the date of a line is that of the session header before it
// ("----------  Tue 05 Mar 2024, hpt/lnx ..."), a day later for each time
// that goes back inside the session; "echo area TAG - N msgs" is an export
// when it follows "Start scanning..." or "Start packing..." or carries the
// summary key E, an import otherwise. hpt logs no duplicates per area.
std::unique_ptr<LogFormat> hptLogFormat(ScanTier tier = ScanTier::exactSteps);

// sbbsecho's log, stamped "YYYY-MM-DD HH:MM:SS" or, before 2016,
// "MM/DD/YY HH:MM:SS": its "Exported: ... -> TAG", "Imported: ... <- TAG"
// and "Duplicate: N detected in TAG" lines.
std::unique_ptr<LogFormat> sbbsechoLogFormat(ScanTier tier = ScanTier::exactSteps);

// Squish's log, stamped "K DD Mon HH:MM:SS" with no year (the year that
// puts the date on today or before it): the area lines of a toss count
// Toss= as imported and Dupe= as duplicates, those of a "#Scanning
// messages" pass count Sent= as exported.
std::unique_ptr<LogFormat> squishLogFormat(CalendarDate today,
                                           ScanTier tier = ScanTier::exactSteps);

// CrashMail II's log, stamped "C DD-Mon-YY HH:MM:SS": one export per
// "Exporting message #N ... in TAG" line (logged at LOGLEVEL 4), and the
// "Area TAG -- N messages (D dupes)" lines of a toss.
std::unique_ptr<LogFormat> crashmailLogFormat(ScanTier tier = ScanTier::exactSteps);

// ENiGMA's log of JSON lines, stamped in UTC (turned into local dates by
// the time zone of the process, TZ): the "Export complete" lines
// (areaTag, messagesExported), and the areaSuccess and areaDuplicates of
// a packet's import line, one area after the other.
std::unique_ptr<LogFormat> enigmaLogFormat(ScanTier tier = ScanTier::exactSteps);

// The format of a name other than native. Each reads a line through
// readLine alone on the exact steps, and on a block tier takes the lines
// that lie whole in the read buffer straight from it as well.
std::unique_ptr<LogFormat> tosserLogFormat(LogFormatName format, CalendarDate today,
                                           ScanTier tier = ScanTier::exactSteps);

// The lines that the automatic choice looks at.
inline constexpr std::size_t linesLookedAt = 20;

// The automatic choice, over the first lines of a log (at most
// linesLookedAt are looked at): another tosser's format only when one of
// them carries that tosser's mark (a line its format reads as dated or as
// an area's counts) and none of them is a dated line of the native log;
// native otherwise, so that a native log is never read another way.
LogFormatName chooseLogFormat(std::span<const std::string_view> firstLines, CalendarDate today);

}  // namespace quorvex
