// The run sequence and its two ends.
#include "run/run_sequence.hpp"

#include <new>

#include "bulletin/area_sort.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "run/run_ends.hpp"
#include "scan/log_scanner.hpp"

namespace quorvex {
namespace {

// An output that is the log or the configuration would write over the input
// that the board's other programs keep: the run ends before anything is
// written.
void refuseOutputsOverInputs(const Settings& settings, FileTable& files,
                             const Where& where = Where::current()) {
  struct Output {
    const Text& path;
    int configLine;  // 0 for NOTUSED.LST, which no line names
  };
  for (const Output output :
       {Output{settings.plainBulletinPath, 7}, Output{settings.ansiBulletinPath, 8},
        Output{settings.unusedListPath, 0}}) {
    for (std::string_view input : {std::string_view(settings.logPath), configFileName}) {
      if (files.sameFile(output.path, input)) {
        FailureSubject subject;
        subject.pathAsWritten = output.path;
        subject.configLine = output.configLine;
        throw RunFailure(FailureCode::fileAlreadyOpen, placeOf(where), std::move(subject));
      }
    }
  }
}

}  // namespace

int runQuorvex(FileTable& files, Console& console, RunRecord& record) {
  Settings& settings = record.settings;
  settings.titleLine = Text(titleText);
  settings.creditLine = Text(creditText);
  record.configured = loadSettings(files, settings, record.config, record.warnings);
  if (!record.configured) return endRun(files);
  refuseOutputsOverInputs(settings, files);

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
  if (record.failure) {
    status = reportFailure(*record.failure, console, files, &record.closingFailures);
  }
  console.finish();
  return status;
}

}  // namespace quorvex
