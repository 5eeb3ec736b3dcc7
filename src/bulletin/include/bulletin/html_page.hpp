// The bulletin as one self-contained HTML5 page in UTF-8, for the board's
// web site: the period, the areas in bulletin order with rank, whole name,
// days, messages, percentage and a bar, the areas removed from service
// marked, and the areas that exported nothing. No script and no other file:
// the style sheet is in the page. Every text from the log is escaped.
#pragma once

#include <string_view>

#include "basic/text_ops.hpp"
#include "bulletin/area_report.hpp"
#include "disk/line_files.hpp"

namespace quorvex {

struct HtmlPageText {
  std::string_view titleLine;
  std::string_view creditLine;
  int rowLimit = 0;  // the table's rows: the first rowLimit areas; 0 all
};

void writeHtmlPage(const ConfiguredPath& path, const AreaReport& report, const HtmlPageText& text,
                   FileTable& files);

// Code page 437 text appended as HTML text: UTF-8, with & < > " ' as
// character references and each control byte as its Unicode control
// picture (U+2400 to U+241F, U+2421 for byte 127), which HTML allows where
// a reference to a control character is an error.
void appendHtmlText(Text& out, std::string_view cp437Text);

}  // namespace quorvex
