// The run sequence.
#include "run/run_sequence.hpp"

#include "bulletin/area_sort.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "console/failure_report.hpp"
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
  scanLog(settings, state, record.table, files, console);
  sortAreas(record.table, 1, roundToInt16(state.areaCount), console);
  writeBulletins(settings, state, record.table, files, console);
  return endRun(files);
}

}  // namespace quorvex
