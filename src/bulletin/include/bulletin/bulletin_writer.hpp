// The bulletins: the plain one, the ANSI one with colour sequences and
// block bars, and that one again with its code page 437 characters in
// UTF-8, for the callers' UTF-8 terminals. Each shows a dot on the console
// for every row it writes and a line end when it is closed.
#pragma once

#include <string_view>

#include "basic/text_ops.hpp"
#include "bulletin/output_job.hpp"

namespace quorvex {

// Right-justifies a number text to 5 characters (one blank per limit 10000,
// 1000, 100 and 10 that the number is below).
Text padNumber(std::string_view text);
// Fills a text with blanks to 79 characters.
Text padTo79(std::string_view text);

void writePlainBulletin(const ConfiguredPath& path, const OutputJob& job);
void writeAnsiBulletin(const ConfiguredPath& path, const OutputJob& job);
void writeUtf8Bulletin(const ConfiguredPath& path, const OutputJob& job);

// The title of the SAUCE record: the board's name when there is one, else
// the bulletins' title line, cut to the field.
Text sauceTitleOf(const OutputChoices& choices);

}  // namespace quorvex
