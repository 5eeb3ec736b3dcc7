// The bulletin writer.
#include "bulletin/bulletin_writer.hpp"

#include "bulletin/unused_list.hpp"

namespace quorvex {

// Placeholders until the writer lands.
Text padNumber(std::string_view text) { return Text(text); }
Text padTo79(std::string_view text) { return Text(text); }

void writeBulletins(const Settings& settings, const ScanState&, const AreaTable& table,
                    FileTable& files, Console& console) {
  writeUnusedList(settings, table, files, console);
}

}  // namespace quorvex
