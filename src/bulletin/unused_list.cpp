// The unused-area list: one line for each used slot whose sum is exactly 0,
// in slot order, with the configured window and the date of the moment the
// line is written.
#include "bulletin/unused_list.hpp"

#include "text/number_text.hpp"

namespace quorvex {

void writeUnusedList(const Settings& settings, const AreaTable& table, FileTable& files,
                     Console& console) {
  const int number = files.freeFileNumber();
  files.openLineFile(settings.unusedListPath, number, FileMode::output);
  const Text window = singleText(settings.days);
  const int used = table.usedSlots();
  Text line;
  for (int slot = 1; slot <= used; ++slot) {
    const AreaRecord& record = table.slot(slot);
    if (record.sent != 0) continue;
    line.assign(fieldText(record.name))
        .append(" has exported 0 messages for")
        .append(window)
        .append(" days. As of ")
        .append(console.currentDateText());
    files.writeLine(number, line);
  }
  files.closeFile(number);
}

}  // namespace quorvex
