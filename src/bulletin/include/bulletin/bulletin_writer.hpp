// Writes the ranked area table twice: the plain bulletin, then the ANSI
// bulletin with colour sequences and block bars, then the unused-area list.
#pragma once

#include <string_view>

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "disk/line_files.hpp"
#include "scan/area_table.hpp"
#include "scan/scan_state.hpp"
#include "screen/console.hpp"

namespace quorvex {

// The two closing lines of every bulletin.
inline constexpr std::string_view titleText = "Bulletin Courtesy Of Quorvex";
inline constexpr std::string_view creditText = "Quorvex area bulletin - the Quorvex project";

// What the writer is told: where the three files go, the configured window
// of days (for the unused-area list) and the closing lines.
struct BulletinFiles {
  ConfiguredPath plainPath;
  ConfiguredPath ansiPath;
  ConfiguredPath unusedListPath;
  Single days = 0;
  Text titleLine = Text(titleText);
  Text creditLine = Text(creditText);
};

// Right-justifies a number text to 5 characters (one blank per limit 10000,
// 1000, 100 and 10 that the number is below).
Text padNumber(std::string_view text);
// Fills a text with blanks to 79 characters.
Text padTo79(std::string_view text);

void writeBulletins(const BulletinFiles& files, const ScanState& state, const AreaTable& table,
                    FileTable& fileTable, Console& console);

}  // namespace quorvex
