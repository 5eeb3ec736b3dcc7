// Writes the coloured bulletin's lines in pipe codes and Ctrl-A codes.
#include "bulletin/board_codes.hpp"

#include <array>

namespace quorvex {
namespace {

// For each ANSI colour index, its place in the PC's colour order that pipe
// codes use (black, blue, green, cyan, red, magenta, brown, grey).
constexpr std::array<int, 8> pcColourOfAnsi = {0, 4, 2, 6, 1, 5, 3, 7};
// Ctrl-A letters and digits follow the ANSI order.
constexpr std::string_view ctrlALetters = "KRGYBMCW";
constexpr char ctrlA = 1;
// The normal colours: grey on black.
constexpr std::string_view pipeNormal = "|07|16";

void appendTwoDigits(Text& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

void appendPipeColour(Text& out, const TextColour& colour) {
  out.push_back('|');
  appendTwoDigits(
      out, pcColourOfAnsi[static_cast<std::size_t>(colour.foreground)] + (colour.bright ? 8 : 0));
  out.push_back('|');
  appendTwoDigits(out, 16 + pcColourOfAnsi[static_cast<std::size_t>(colour.background)]);
}

void appendCtrlACode(Text& out, char code) {
  out.push_back(ctrlA);
  out.push_back(code);
}

void appendCtrlAColour(Text& out, const TextColour& colour) {
  if (colour.bright) appendCtrlACode(out, 'H');
  appendCtrlACode(out, ctrlALetters[static_cast<std::size_t>(colour.foreground)]);
  appendCtrlACode(out, static_cast<char>('0' + colour.background));
}

// Appends the string with each byte that would start a code replaced.
void appendWithStandIns(Text& out, BoardCodes codes, std::string_view s) {
  const char starter = codes == BoardCodes::pipe ? '|' : ctrlA;
  const char standIn = codes == BoardCodes::pipe ? pipeStandIn : '?';
  for (const char c : s) out.push_back(c == starter ? standIn : c);
}

}  // namespace

void appendBoardCodeLine(Text& out, BoardCodes codes, const BulletinLine& line) {
  if (line.colour) {
    if (codes == BoardCodes::pipe) {
      appendPipeColour(out, *line.colour);
    } else {
      appendCtrlAColour(out, *line.colour);
    }
  }
  appendWithStandIns(out, codes, line.text);
  if (line.colour) {
    if (codes == BoardCodes::pipe) {
      out.append(pipeNormal);
    } else {
      appendCtrlACode(out, 'N');
    }
  }
}

void writeBoardCodeBulletin(const ConfiguredPath& path, BoardCodes codes,
                            const std::vector<BulletinLine>& lines, FileTable& files) {
  const int fileNumber = files.freeFileNumber();
  files.openLineFile(path, fileNumber, FileMode::output);
  Text out;
  for (const BulletinLine& line : lines) {
    out.clear();
    appendBoardCodeLine(out, codes, line);
    files.writeLine(fileNumber, out);
  }
  files.closeFile(fileNumber);
}

void writePipeBulletin(const ConfiguredPath& path, const OutputJob& job) {
  writeBoardCodeBulletin(path, BoardCodes::pipe, bulletinLines(BulletinStyle::coloured, job),
                         job.files);
}

void writeCtrlABulletin(const ConfiguredPath& path, const OutputJob& job) {
  writeBoardCodeBulletin(path, BoardCodes::ctrlA, bulletinLines(BulletinStyle::coloured, job),
                         job.files);
}

}  // namespace quorvex
