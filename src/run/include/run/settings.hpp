// What the configuration gives the run: QUORVEX.CFG read up to its end
// marker, lines 6 to 9 turned into the settings. One instance per run.
#pragma once

#include <array>

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "basic/warnings.hpp"
#include "disk/line_files.hpp"

namespace quorvex {

inline constexpr std::string_view configFileName = "QUORVEX.CFG";
inline constexpr std::string_view unusedListName = "NOTUSED.LST";

struct Settings {
  Text titleLine;
  Text creditLine;
  Text logPath;
  Text plainBulletinPath;
  Text ansiBulletinPath;
  Single days = 0;
  Text unusedListPath;
};

inline constexpr int configLineSlots = 20;

struct ConfigLines {
  std::array<Text, configLineSlots + 1> lines;  // 1..20; 0 unused
  Single configLineCount = 0;
};

// Creates QUORVEX.CFG empty when missing (an existing one is only read,
// without a lock), reads it up to its end or its end
// marker, and fills the settings from lines 6 to 9. False when fewer than 9
// lines were counted: the run ends at once. A configuration created, one
// too short and a window below 2 days each give a warning.
bool loadSettings(FileTable& files, Settings& settings, ConfigLines& config, Warnings& warnings);

}  // namespace quorvex
