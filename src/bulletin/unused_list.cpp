// The unused-area list, in slot order, each name with its control bytes
// written as '?'.
#include "bulletin/unused_list.hpp"

#include "basic/number_text.hpp"

namespace quorvex {

void writeUnusedList(const ConfiguredPath& path, Single days, const AreaTable& table,
                     FileTable& files, Console& console) {
  const int number = files.freeFileNumber();
  files.openLineFile(path, number, FileMode::output);
  const Text window = singleText(days);
  const int used = table.usedSlots();
  Text line;
  for (int slot = 1; slot <= used; ++slot) {
    const AreaRecord& record = table.slot(slot);
    if (record.sent != 0) continue;
    line.clear();
    appendVisible(line, fieldText(record.name));  // a control byte of the log's name as '?'
    line.append(" has exported 0 messages for")
        .append(window)
        .append(" days. As of ")
        .append(console.currentDateText());
    files.writeLine(number, line);
  }
  files.closeFile(number);
}

}  // namespace quorvex
