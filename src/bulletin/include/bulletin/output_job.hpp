// What every writer of an output is given: the one report of the run, the
// choices that the options make for all outputs, the file table it writes
// through and the console that shows its progress. Every writer has the
// same form, so that the run writes its outputs from one list.
#pragma once

#include <string>
#include <string_view>

#include "basic/text_ops.hpp"
#include "bulletin/area_report.hpp"
#include "disk/line_files.hpp"
#include "history/history_store.hpp"
#include "scan/log_format.hpp"
#include "screen/console.hpp"

namespace quorvex {

// The two closing lines of every bulletin.
inline constexpr std::string_view titleText = "Bulletin Courtesy Of Quorvex";
inline constexpr std::string_view creditText = "Quorvex area bulletin - the Quorvex project";

struct OutputChoices {
  Text titleLine = Text(titleText);
  Text creditLine = Text(creditText);
  // The board's name in UTF-8 (--title), for the page's title and heading
  // and the SAUCE title. When it is empty, the title line is used instead.
  std::string boardName;
  // The bulletins list the first rowLimit areas of the order; 0 lists every
  // area. The total and the bar scale still count every area.
  int rowLimit = 0;
  // The ANSI bulletin (and the UTF-8 one) end with a SAUCE record dated the
  // day of the run.
  bool sauce = false;
  // What the order and the shares count (--count), for the page's words.
  CountedFigure counted = CountedFigure::exported;
};

struct OutputJob {
  const AreaReport& report;
  const OutputChoices& choices;
  FileTable& files;
  Console& console;
  // The store's figures, for a run with a history store; null otherwise.
  const HistoryFigures* history = nullptr;
};

// Writes one output to the path through the file table, replacing the file
// whole.
using OutputWriter = void (*)(const ConfiguredPath& path, const OutputJob& job);

}  // namespace quorvex
