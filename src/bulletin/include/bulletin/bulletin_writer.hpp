// Writes the ranked area table as bulletins: the plain bulletin, then the
// ANSI bulletin with colour sequences and block bars, then the unused-area
// list, then, when asked for, the UTF-8 bulletin (the ANSI one with its code
// page 437 characters in UTF-8, for the callers' UTF-8 terminals).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "bulletin/bar_scale.hpp"
#include "disk/line_files.hpp"
#include "scan/area_table.hpp"
#include "scan/scan_state.hpp"
#include "screen/console.hpp"

namespace quorvex {

// The two closing lines of every bulletin.
inline constexpr std::string_view titleText = "Bulletin Courtesy Of Quorvex";
inline constexpr std::string_view creditText = "Quorvex area bulletin - the Quorvex project";

// What the writer is told: where the files go, the configured window of
// days (for the unused-area list), the closing lines, and the choices that
// the command line may make.
struct BulletinFiles {
  ConfiguredPath plainPath;
  ConfiguredPath ansiPath;
  ConfiguredPath unusedListPath;
  Single days = 0;
  Text titleLine = Text(titleText);
  Text creditLine = Text(creditText);
  std::optional<ConfiguredPath> utf8Path;  // none: no UTF-8 bulletin
  // The rows listed: the first rowLimit of the order; 0 lists every area.
  // The total and the bar scale are those of every area all the same.
  int rowLimit = 0;
  // A SAUCE record of that date ends the ANSI and the UTF-8 bulletin.
  std::optional<CalendarDate> sauceDate;
};

// Right-justifies a number text to 5 characters (one blank per limit 10000,
// 1000, 100 and 10 that the number is below).
Text padNumber(std::string_view text);
// Fills a text with blanks to 79 characters.
Text padTo79(std::string_view text);

// A colour of the coloured bulletin in the ANSI numbers 0 to 7 (black, red,
// green, yellow, blue, magenta, cyan, white), the foreground bright or not.
struct TextColour {
  int foreground = 7;
  int background = 0;
  bool bright = false;
  friend bool operator==(const TextColour&, const TextColour&) = default;
};

// One line of a bulletin: its text in a colour that ends with the line, or
// in the reader's own colours when it has none.
struct BulletinLine {
  std::optional<TextColour> colour;
  Text text;
  bool areaRow = false;
};

enum class BulletinStyle : std::uint8_t {
  plain,     // no colours, bars of '*'
  coloured,  // heading and row colours, bars of block characters
};

using BulletinLineSink = std::function<void(const BulletinLine&)>;

// The lines of a bulletin in its style, each handed to the sink as it is
// made: the one layout that the plain and the ANSI bulletin and every other
// form of them are written from. The scale is the one the plain bulletin
// was drawn with.
void forEachBulletinLine(BulletinStyle style, const BulletinFiles& files, const ScanState& state,
                         const AreaTable& table, const BarScale& scale,
                         const BulletinLineSink& sink);
// The same lines, kept.
std::vector<BulletinLine> bulletinLines(BulletinStyle style, const BulletinFiles& files,
                                        const ScanState& state, const AreaTable& table,
                                        const BarScale& scale);

// Gives the export total and the bar scale that the rows were drawn with.
BarScale writeBulletins(const BulletinFiles& files, const ScanState& state, const AreaTable& table,
                        FileTable& fileTable, Console& console);

}  // namespace quorvex
