// What the configuration gives the run (Settings) and what the log scan
// leaves behind for the bulletins (ScanState); one instance of each per run.
#pragma once

#include <array>

#include "text/line_files.hpp"
#include "text/text_ops.hpp"

namespace quorvex {

inline constexpr std::string_view configFileName = "QUORVEX.CFG";
inline constexpr std::string_view unusedListName = "NOTUSED.LST";
inline constexpr std::string_view titleText = "Bulletin Courtesy Of Quorvex";
inline constexpr std::string_view creditText = "Quorvex area bulletin - the Quorvex project";

struct Settings {
  Text titleLine;
  Text creditLine;
  Text logPath;
  Text plainBulletinPath;
  Text ansiBulletinPath;
  float days = 0;
  Text unusedListPath;
};

struct ScanState {
  Text startText;
  Text endText;
  float startKey = 0;
  float lastKey = 0;
  float dayCount = 0;
  float areaCount = 0;
  bool skipping = false;
  bool headerShown = false;
};

inline constexpr int configLineSlots = 20;

struct ConfigLines {
  std::array<Text, configLineSlots + 1> lines;  // 1..20; 0 unused
  float configLineCount = 0;
};

// Creates QUORVEX.CFG when missing, reads it up to its end or its end
// marker, and fills the settings from lines 6 to 9. False when fewer than 9
// lines were counted: the run ends at once.
bool loadSettings(FileTable& files, Settings& settings, ConfigLines& config);

}  // namespace quorvex
