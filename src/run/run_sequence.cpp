// The run sequence and its two ends.
#include "run/run_sequence.hpp"

#include <new>

#include "bulletin/area_sort.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "run/run_ends.hpp"
#include "scan/log_scanner.hpp"

namespace quorvex {

int runQuorvex(FileTable& files, Console& console, RunRecord& record) {
  Settings& settings = record.settings;
  settings.titleLine = Text(titleText);
  settings.creditLine = Text(creditText);
  record.configured = loadSettings(files, settings, record.config);
  if (!record.configured) return endRun(files);

  ScanState& state = record.state;
  state.startText.clear();
  state.endText.clear();
  state.startKey = 0;
  state.lastKey = 0;
  console.clearScreen();
  scanLog(settings.logPath, settings.days, state, record.table, files, console, record.warnings);
  sortAreas(record.table, 1, roundToInt16(state.areaCount),
            [&console] { console.printText(".", PrintEnding::noLineEnd); });
  const BulletinFiles bulletins{settings.plainBulletinPath, settings.ansiBulletinPath,
                                settings.unusedListPath,    settings.days,
                                settings.titleLine,         settings.creditLine};
  writeBulletins(bulletins, state, record.table, files, console);
  return endRun(files);
}

int runAndReport(FileTable& files, Console& console, RunRecord& record) {
  int status = 0;
  try {
    status = runQuorvex(files, console, record);
  } catch (const RunFailure& failure) {
    record.failure = failure;
  } catch (const std::bad_alloc&) {
    // The host ran out of memory for a text or a buffer.
    record.failure = RunFailure(FailureCode::outOfMemory, placeOf(Where::current()));
  }
  if (record.failure) status = reportFailure(*record.failure, console, files);
  console.finish();
  return status;
}

}  // namespace quorvex
