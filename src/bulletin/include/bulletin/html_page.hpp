// The bulletin as one self-contained HTML5 page in UTF-8, for the board's
// web site: the period, the areas in bulletin order with rank, whole name,
// days, messages, percentage and a bar, the areas removed from service
// marked, and the areas that exported nothing. There is no script and no
// other file: the style sheet is in the page. Every string from the log is
// escaped.
#pragma once

#include <string_view>

#include "basic/text_ops.hpp"
#include "bulletin/output_job.hpp"

namespace quorvex {

// The page's title and heading are the board's name when there is one,
// else the bulletins' title line; its table lists the first rowLimit areas.
void writeHtmlPage(const ConfiguredPath& path, const OutputJob& job);

// Appends a code page 437 string as HTML character data: in UTF-8, with
// & < > " ' as character references and each control byte as its Unicode
// control picture (U+2400 to U+241F, U+2421 for byte 127), because HTML
// allows those where a reference to a control character is an error.
void appendHtmlText(Text& out, std::string_view cp437Text);

}  // namespace quorvex
