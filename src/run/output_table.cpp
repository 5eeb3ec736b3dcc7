// The rows of the further outputs.
#include "run/output_table.hpp"

#include "bulletin/board_codes.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "bulletin/history_report.hpp"
#include "bulletin/html_page.hpp"
#include "bulletin/json_report.hpp"

namespace quorvex {
namespace {

// A row holds the option's name, its help text, its writer and, where true is given, that the
// output shows history. runQuorvex reads the history figures only if such an output is asked for.
// The order here is the order of writing, after the configuration's own outputs.
constexpr FurtherOutput rows[] = {
    {"utf8", "also write the ANSI bulletin in UTF-8 to FILE", writeUtf8Bulletin},
    {"html", "also write the bulletin as a web page to FILE", writeHtmlPage, true},
    {"json", "also write the figures of the run as JSON to FILE", writeJsonReport, true},
    {"pipe", "also write the ANSI bulletin in pipe codes to FILE", writePipeBulletin},
    {"ctrl-a", "also write the ANSI bulletin in Ctrl-A codes to FILE", writeCtrlABulletin},
    {"history-bulletin", "also write a bulletin of the areas ranked by all-time\nmessages to FILE",
     writeHistoryBulletin, true},
    {"history-ansi", "also write that bulletin in ANSI to FILE", writeHistoryAnsi, true},
};

}  // namespace

std::span<const FurtherOutput> furtherOutputs() {
  return rows;
}

// No value means the output was not asked for, and outputsOf then skips it. The view owns no text,
// so the path in options must outlive it.
std::optional<std::string_view> pathOf(const FurtherOutput& output, const RunOptions& options) {
  const auto found = options.outputPaths.find(output.option);
  if (found == options.outputPaths.end()) return std::nullopt;
  return found->second;
}

}  // namespace quorvex
