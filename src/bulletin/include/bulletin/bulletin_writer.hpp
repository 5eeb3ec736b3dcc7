// The bulletins: the plain one, the ANSI one with colour sequences and
// block bars, and the ANSI one again with its code page 437 characters in
// UTF-8, for callers with UTF-8 terminals. All of them, and every other
// form of the coloured one, are made from one layout of lines. Each
// bulletin written here shows a dot on the console for every row and ends
// the console line when it is closed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "basic/text_ops.hpp"
#include "bulletin/output_job.hpp"

namespace quorvex {

// Right-justifies a number's digits to 5 characters (one blank for each of
// the limits 10000, 1000, 100 and 10 that the number is below).
Text padNumber(std::string_view digits);
// Pads a line with blanks to 79 characters.
Text padTo79(std::string_view line);

// A colour of the coloured bulletin as ANSI colour indexes 0 to 7 (black,
// red, green, yellow, blue, magenta, cyan, white), with the foreground
// bright or not.
struct TextColour {
  int foreground = 7;
  int background = 0;
  bool bright = false;
  friend bool operator==(const TextColour&, const TextColour&) = default;
};

// One line of a bulletin: its bytes in a colour that ends with the line, or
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

// Makes the lines of a bulletin in its style from the report and the
// choices, handing each to the sink as it is made.
void forEachBulletinLine(BulletinStyle style, const OutputJob& job, const BulletinLineSink& sink);
// The same lines, collected in a vector.
std::vector<BulletinLine> bulletinLines(BulletinStyle style, const OutputJob& job);

void writePlainBulletin(const ConfiguredPath& path, const OutputJob& job);
void writeAnsiBulletin(const ConfiguredPath& path, const OutputJob& job);
void writeUtf8Bulletin(const ConfiguredPath& path, const OutputJob& job);

// The board's name in code page 437, for the SAUCE record's title and the
// posted message's origin: the name of --title when there is one, else the
// bulletins' title line.
Text boardNameOf(const OutputChoices& choices);

}  // namespace quorvex
