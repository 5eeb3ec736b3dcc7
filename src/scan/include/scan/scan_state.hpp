// The results of the log scan that the bulletins use: the first and latest
// dates of the window, the date keys, the number of dates and of areas, and
// the scan's flags. One instance per run, owned by run control.
#pragma once

#include "basic/single_real.hpp"
#include "basic/text_ops.hpp"

namespace quorvex {

struct ScanState {
  Text startText;       // the first 8 characters of the line that opened the window
  Text endText;         // the same for the latest dated line inside the window
  Single startKey = 0;  // 0: no line inside the window yet
  Single lastKey = 0;
  Single dayCount = 0;         // date changes inside the window, the first counted
  Single areaCount = 0;        // the highest area slot filled
  double exportMagnitude = 0;  // the areas' sums without their signs, added up
  bool skipping = false;       // passing over the lines after an older dated line
  bool headerShown = false;    // the current line is shown in the status header
  bool stoppedByKey = false;   // Q ended the scan before the end of the log
};

}  // namespace quorvex
