// The failure report and the normal end of a run.
#include "run/run_ends.hpp"

namespace quorvex {

std::string reportLineText(const RunFailure& failure) {
  std::string line(failureMessage(failure.code()));
  line += " in module ";
  line += moduleName;
  line += " at address ";
  line += addressText(failure.place());
  return line;
}

int reportFailure(const RunFailure& failure, Console& console, FileTable& files,
                  std::vector<RunFailure>* closingFailures) {
  console.reportLine(reportLineText(failure));
  // An output being replaced keeps its old file. A file that fails to close
  // gets a report line of its own, and the other files are still closed.
  for (;;) {
    try {
      files.closeAllAfterFailure();
      break;
    } catch (const RunFailure& closing) {
      console.reportLine(reportLineText(closing));
      if (closingFailures != nullptr) closingFailures->push_back(closing);
    }
  }
  if (console.inputAndOutputAreConsole()) console.closingLine("Hit any key to return to system");
  return failureNumber(failure.code());
}

int endRun(FileTable& files) {
  files.closeAllFiles();
  return 0;
}

}  // namespace quorvex
