// Reads QUORVEX.CFG into the settings.
#include "run/settings.hpp"

#include <string>

#include "basic/number_reading.hpp"
#include "basic/number_text.hpp"
#include "basic/single_real.hpp"

namespace quorvex {

namespace {

constexpr std::string_view endMarker = "ENDCFG:";
// The lines that the run uses.
constexpr int logLine = 6;
constexpr int plainBulletinLine = 7;
constexpr int ansiBulletinLine = 8;
constexpr int windowLine = 9;
constexpr int linesNeeded = 9;

// Whether a string begins with a number as the configuration's number
// reader sees one: a digit, a sign or a point before a digit, or a radix
// mark.
bool beginsWithNumber(std::string_view value) {
  std::size_t at = 0;
  if (at < value.size() && (value[at] == '+' || value[at] == '-')) ++at;
  if (at < value.size() && value[at] == '.') ++at;
  if (at < value.size() && value[at] == '&') return true;
  return at < value.size() && value[at] >= '0' && value[at] <= '9';
}

}  // namespace

bool loadSettings(FileTable& files, Settings& settings, ConfigLines& config, Warnings& warnings) {
  // The configuration is only read, never written, so that a read-only one
  // or one owned by another user still works; a missing one is created
  // empty.
  config = ConfigLines{};
  const int fileNumber = files.freeFileNumber();
  const bool created = files.openInputCreating(configFileName, fileNumber);
  Text line;
  while (!files.atEnd(fileNumber)) {
    files.readLineInto(fileNumber, line);
    std::string_view trimmed = trimBoth(line);
    config.configLineCount += 1;
    if (textEquals(upperCase(leftPart(trimmed, 7)), endMarker)) break;
    // Lines past the last slot still count, though nothing reads them. From
    // line 32768 on the count no longer fits in 16 bits, and the failure
    // names that line.
    int lineNumber = 0;
    try {
      lineNumber = roundToInt16(config.configLineCount);
    } catch (RunFailure& failure) {
      failure.subject().configLine = static_cast<int>(config.configLineCount);
      throw;
    }
    if (lineNumber <= configLineSlots) {
      config.lines[static_cast<std::size_t>(lineNumber)] = Text(trimmed);
    }
  }
  files.closeFile(fileNumber);

  config.created = created;
  if (created) {
    warnings.add(WarningKind::configurationCreated, configFileName, 0,
                 "created empty: fill in lines 6 to 9, see quorvex(1)");
    return false;
  }
  if (config.configLineCount < static_cast<Single>(linesNeeded)) {
    const int count = roundToInt16(config.configLineCount);
    warnings.add(WarningKind::configurationShort, configFileName, 0,
                 "only " + std::to_string(count) + " of its " + std::to_string(linesNeeded) +
                     " lines: fill in lines " + std::to_string(count + 1) + " to " +
                     std::to_string(linesNeeded) + ", see quorvex(1)");
    return false;
  }
  settings.logPath = {config.lines[logLine], logLine};
  settings.plainBulletinPath = {config.lines[plainBulletinLine], plainBulletinLine};
  settings.ansiBulletinPath = {config.lines[ansiBulletinLine], ansiBulletinLine};
  // A 4-byte real: a window beyond its range is an overflow, not infinity.
  try {
    settings.days = singleFromReal(numberFromText(config.lines[windowLine]));
  } catch (RunFailure& failure) {
    // The window is not a file, so the failure names its line instead.
    failure.subject().configLine = windowLine;
    throw;
  }
  const std::string_view window = config.lines[windowLine];
  if (!window.empty() && !beginsWithNumber(window)) {
    // A string without a number reads as 0, which is surely not what the
    // operator meant.
    warnings.add(WarningKind::windowTooShort, configFileName, windowLine,
                 "'" + std::string(window) +
                     "' is no number: read as a window of 0 days, which takes no dated line");
  } else if (settings.days < 2) {
    warnings.add(WarningKind::windowTooShort, configFileName, windowLine,
                 "a window of " + std::string(trimBoth(singleText(settings.days))) +
                     " days takes no dated line: 2 or more are needed");
  }
  settings.unusedListPath = {Text(unusedListName), 0};
  return true;
}

}  // namespace quorvex
