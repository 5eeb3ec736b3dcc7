// The coloured bulletin in the colour codes that board software reads in
// its display files, instead of ANSI sequences: pipe codes ("|07": two
// decimal digits, 00 to 15 the foreground in the PC's colour order, 16 to
// 23 the background) and Ctrl-A codes (byte 1 and a letter K R G Y B M C W
// for the foreground, a digit 0 to 7 for the background, H for bright, N
// for the normal colours). Code page 437 bytes are written as they are and
// lines end in CR LF; there is no SAUCE record, which describes ANSI files.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "basic/text_ops.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "bulletin/output_job.hpp"
#include "disk/line_files.hpp"

namespace quorvex {

enum class BoardCodes : std::uint8_t { pipe, ctrlA };

// In pipe codes a '|' in a line is written as the code page 437 box
// character that looks like it (179), so that no name from the log starts
// a code on any board (some read two letters after a '|' as a code); in
// Ctrl-A codes a byte 1 in a line is written as '?'.
inline constexpr char pipeStandIn = static_cast<char>(179);

// Appends one line in the codes: its colour set first and the normal
// colours set again at its end; a line without a colour gets no codes.
void appendBoardCodeLine(Text& out, BoardCodes codes, const BulletinLine& line);

// Writes the lines of the coloured bulletin to the path in the codes,
// replacing the file whole as every output does.
void writeBoardCodeBulletin(const ConfiguredPath& path, BoardCodes codes,
                            const std::vector<BulletinLine>& lines, FileTable& files);

// Writes the coloured bulletin of the report in pipe codes, or in Ctrl-A
// codes.
void writePipeBulletin(const ConfiguredPath& path, const OutputJob& job);
void writeCtrlABulletin(const ConfiguredPath& path, const OutputJob& job);

}  // namespace quorvex
