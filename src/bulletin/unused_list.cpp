// Writes the unused-area list in slot order, each name with its control
// bytes written as '?'.
#include "bulletin/unused_list.hpp"

#include "basic/number_text.hpp"

namespace quorvex {

void writeUnusedList(const ConfiguredPath& path, const OutputJob& job) {
  FileTable& files = job.files;
  const int fileNumber = files.freeFileNumber();
  files.openLineFile(path, fileNumber, FileMode::output);
  const Text window = singleText(job.report.windowDays);
  Text line;
  for (const ReportedArea& area : job.report.unused) {
    line.clear();
    appendVisible(line, area.field);  // the name comes from the log
    line.append(" has exported 0 messages for")
        .append(window)
        .append(" days. As of ")
        .append(job.console.currentDateText());
    files.writeLine(fileNumber, line);
  }
  files.closeFile(fileNumber);
}

}  // namespace quorvex
