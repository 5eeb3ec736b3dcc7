// Writes the ranked area table twice: the plain bulletin, then the ANSI
// bulletin with colour sequences and block bars, then the unused-area list.
#pragma once

#include "console/console.hpp"
#include "run/settings.hpp"
#include "scan/area_table.hpp"
#include "text/line_files.hpp"

namespace quorvex {

// Right-justifies a number text to 5 characters (one blank per limit 10000,
// 1000, 100 and 10 that the number is below).
Text padNumber(std::string_view text);
// Fills a text with blanks to 79 characters.
Text padTo79(std::string_view text);

void writeBulletins(const Settings& settings, const ScanState& state, const AreaTable& table,
                    FileTable& files, Console& console);

}  // namespace quorvex
