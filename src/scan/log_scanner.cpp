// The log scanner.
#include "scan/log_scanner.hpp"

namespace quorvex {

void scanLog(const Settings& settings, ScanState&, AreaTable&, FileTable& files,
             Console& console) {
  // placeholder until the scan lands: open, show, read to the end, close
  int log = files.freeFileNumber();
  files.openLineFile(settings.logPath, log, FileMode::input);
  console.printText("Searching for Date ", PrintEnding::noLineEnd);
  while (!files.atEnd(log)) files.readLine(log);
  files.closeFile(log);
}

}  // namespace quorvex
