// What the configuration gives the run: QUORVEX.CFG read up to its end
// marker, lines 6 to 9 turned into the settings. One instance per run.
#pragma once

#include <sysexits.h>

#include <array>

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"
#include "basic/warnings.hpp"
#include "disk/line_files.hpp"

namespace quorvex {

inline constexpr std::string_view configFileName = "QUORVEX.CFG";
inline constexpr std::string_view unusedListName = "NOTUSED.LST";

// Each path with the configuration line it came from: the layers that open
// the files know nothing of the configuration's layout.
struct Settings {
  Text titleLine;
  Text creditLine;
  ConfiguredPath logPath;
  ConfiguredPath plainBulletinPath;
  ConfiguredPath ansiBulletinPath;
  Single days = 0;
  ConfiguredPath unusedListPath;
};

inline constexpr int configLineSlots = 20;

struct ConfigLines {
  std::array<Text, configLineSlots + 1> lines;  // 1..20; 0 unused
  Single configLineCount = 0;
  bool created = false;  // it was missing and was created empty
};

// The exit status of a run that found no configuration (EX_CONFIG of
// sysexits.h): nothing was made, and cron or a service manager must see it.
inline constexpr int configurationMissingStatus = EX_CONFIG;

// Creates QUORVEX.CFG empty when it is missing (an existing one is only
// read, without a lock), reads it up to its end or its end marker, and
// fills the settings from lines 6 to 9. Returns false when fewer than 9
// lines were counted, and the run then ends at once. A configuration that
// was created, one that is too short, and a window below 2 days each give a
// warning.
bool loadSettings(FileTable& files, Settings& settings, ConfigLines& config, Warnings& warnings);

}  // namespace quorvex
