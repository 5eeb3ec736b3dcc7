// The bulletin writer: the same bulletin in each form, plain text first,
// then with ANSI colour sequences around its lines and block bars, and that
// one again in UTF-8 when asked for. The export total and the bar scale
// come from the plain pass and serve them all.
#include "bulletin/bulletin_writer.hpp"
#include "basic/number_reading.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "basic/cp437.hpp"
#include "basic/number_text.hpp"
#include "basic/single_real.hpp"
#include "bulletin/sauce_record.hpp"
#include "bulletin/unused_list.hpp"

namespace quorvex {

namespace {

constexpr int bulletinWidth = 79;
constexpr std::string_view removedText = "This Conference Has Been Removed From Service";
constexpr std::string_view areaHeading =
    "AREA      DAYS    SENT        Percentage Of Total Messages Exported";
// The row colours step by 2 from 30 and wrap back by 7 past 37: 32, 34, 36,
// 31, 33, 35, 37, then 32 again.
constexpr int firstRowColour = 30;
constexpr int lastRowColour = 37;
constexpr int blockCode = 219;
constexpr int escapeCode = 27;

// The colours of the coloured bulletin's headings; its rows step through
// the row colours.
constexpr TextColour headingColour{.foreground = 7, .background = 1, .bright = true};
constexpr TextColour datesColour{.foreground = 7, .background = 4, .bright = true};
constexpr TextColour ruleColour{.foreground = 3, .background = 0, .bright = true};

// One bulletin file: its lines, written in UTF-8 for the UTF-8 pass, with
// the bytes and lines counted for a SAUCE record at its end.
class BulletinFile {
 public:
  BulletinFile(FileTable& files, const ConfiguredPath& target, bool utf8)
      : files_(files), number_(files.freeFileNumber()), utf8_(utf8) {
    files_.openLineFile(target, number_, FileMode::output);
  }

  void writeLine(std::string_view text) {
    if (utf8_) {
      converted_.clear();
      appendUtf8OfCp437(converted_, text);
      text = converted_;
    }
    files_.writeLine(number_, text);
    bytes_ += text.size() + 2;
    ++lines_;
  }

  void close(const std::optional<CalendarDate>& sauceDate, std::string_view title) {
    if (sauceDate) {
      constexpr auto most16 = std::numeric_limits<std::uint16_t>::max();
      constexpr auto most32 = std::numeric_limits<std::uint32_t>::max();
      const std::array<char, sauceRecordSize> record = sauceRecord(
          {title, *sauceDate, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes_, most32)),
           static_cast<std::uint16_t>(std::min<std::uint64_t>(lines_, most16))});
      files_.writeBytes(number_, std::string_view(&endOfFileMark, 1));
      files_.writeBytes(number_, std::string_view(record.data(), record.size()));
    }
    files_.closeFile(number_);
  }

 private:
  FileTable& files_;
  const int number_;
  const bool utf8_;
  Text converted_;
  std::uint64_t bytes_ = 0;
  std::uint64_t lines_ = 0;
};

Text blanks(std::size_t count) {
  return Text(count, ' ');
}

// Hands each line of the bulletin on as it is made, coloured in the
// coloured style. The line is the same object each time.
class LineList {
 public:
  LineList(BulletinStyle style, const BulletinLineSink& sink) : style_(style), sink_(sink) {}

  void add(TextColour colour, Text text, bool areaRow = false) {
    line_.colour.reset();
    if (style_ == BulletinStyle::coloured) line_.colour = colour;
    hand(std::move(text), areaRow);
  }
  void addUncoloured(std::string_view text) {
    line_.colour.reset();
    hand(Text(text), false);
  }

 private:
  void hand(Text text, bool areaRow) {
    line_.text = std::move(text);
    line_.areaRow = areaRow;
    sink_(line_);
  }

  BulletinStyle style_;
  const BulletinLineSink& sink_;
  BulletinLine line_;
};

void addHeadings(LineList& lines, const ScanState& state) {
  const Text starting = blanks(5) + "Starting" + blanks(25) + "Days" + blanks(25) + "Ending";
  lines.add(headingColour, padTo79(starting));
  // The dates are the first characters of the log's dated lines: a control
  // byte there reaches no caller's terminal either.
  const Text dates = blanks(5) + visibleText(state.startText) + blanks(25) +
                     singleText(state.dayCount) + blanks(25) + visibleText(state.endText);
  lines.add(datesColour, padTo79(dates));
  lines.add(headingColour, padTo79(areaHeading));
  lines.add(ruleColour, Text(bulletinWidth, '='));
}

// The row text of one slot. The name comes from the log: no control byte
// of it may reach a caller's terminal.
Text rowText(const AreaRecord& record, const ScanState& state, const BarScale& scale,
             std::string_view barChar) {
  Text row;
  appendVisible(row, fieldText(record.name));
  row.append(" ");
  const double daysActive = double{state.dayCount} + 1 - record.firstDay;
  row.append(padNumber(doubleText(daysActive))).append(" = ");
  row.append(padNumber(doubleText(record.sent))).append(" ");
  if (record.lastDay < double{state.dayCount}) {
    row.append(removedText);
    return row;
  }
  const Single percent = singleFromReal(sharePercent(record.sent, scale));
  row.append(repeatChar(barCells(record.sent, scale), barChar));
  row.append("(").append(trimLeft(singleText(percent))).append("%)");
  return row;
}

// The ANSI sequences of a line: its colour set first and reset at its end.
void appendAnsiLine(Text& out, const BulletinLine& line) {
  if (!line.colour) {
    out.append(line.text);
    return;
  }
  const TextColour& colour = *line.colour;
  const Text csi = charText(escapeCode) + "[";
  out.append(csi);
  if (colour.bright) out.append("1;");
  out.append(std::to_string(30 + colour.foreground))
      .append(";")
      .append(std::to_string(40 + colour.background))
      .append("m")
      .append(line.text)
      .append(csi)
      .append("0m");
}

struct BulletinPass {
  BulletinStyle style = BulletinStyle::plain;
  bool utf8 = false;  // the coloured lines, written in UTF-8
};

void writeOnePass(const BulletinPass& pass, const ConfiguredPath& target, const BulletinFiles& job,
                  const ScanState& state, const AreaTable& table, BarScale& scale, FileTable& files,
                  Console& console) {
  BulletinFile file(files, target, pass.utf8);
  if (pass.style == BulletinStyle::plain) scale = findBarScale(table);
  Text line;
  forEachBulletinLine(pass.style, job, state, table, scale, [&](const BulletinLine& bulletinLine) {
    if (bulletinLine.areaRow) console.printText(".", PrintEnding::noLineEnd);
    line.clear();
    appendAnsiLine(line, bulletinLine);
    file.writeLine(line);
  });
  const bool coloured = pass.style == BulletinStyle::coloured;
  file.close(coloured ? job.sauceDate : std::nullopt, job.titleLine);
  console.printText("", PrintEnding::lineEnd);
}

}  // namespace

Text padNumber(std::string_view text) {
  const std::string_view trimmed = trimBoth(text);
  const double value = numberFromText(trimmed);
  Text padded;
  padded.reserve(trimmed.size() + 4);
  for (const double limit : {10000.0, 1000.0, 100.0, 10.0}) {
    if (value < limit) padded.push_back(' ');
  }
  padded.append(trimmed);
  return padded;
}

Text padTo79(std::string_view text) {
  Text padded(text);
  if (padded.size() < bulletinWidth) padded.resize(bulletinWidth, ' ');
  return padded;
}

void forEachBulletinLine(BulletinStyle style, const BulletinFiles& job, const ScanState& state,
                         const AreaTable& table, const BarScale& scale,
                         const BulletinLineSink& sink) {
  LineList lines(style, sink);
  addHeadings(lines, state);
  const Text barChar = style == BulletinStyle::coloured ? charText(blockCode) : Text("*");
  int used = table.usedSlots();
  if (job.rowLimit > 0) used = std::min(used, job.rowLimit);
  int rowColour = firstRowColour;
  for (int slot = 1; slot <= used; ++slot) {
    rowColour += 2;
    if (rowColour > lastRowColour) rowColour -= 7;
    const TextColour colour{.foreground = rowColour - 30, .background = 0, .bright = true};
    lines.add(colour, rowText(table.slot(slot), state, scale, barChar), true);
  }
  lines.addUncoloured(job.titleLine);
  lines.addUncoloured(job.creditLine);
}

std::vector<BulletinLine> bulletinLines(BulletinStyle style, const BulletinFiles& job,
                                        const ScanState& state, const AreaTable& table,
                                        const BarScale& scale) {
  std::vector<BulletinLine> lines;
  forEachBulletinLine(style, job, state, table, scale,
                      [&lines](const BulletinLine& line) { lines.push_back(line); });
  return lines;
}

BarScale writeBulletins(const BulletinFiles& job, const ScanState& state, const AreaTable& table,
                        FileTable& files, Console& console) {
  BarScale scale;
  writeOnePass({BulletinStyle::plain, false}, job.plainPath, job, state, table, scale, files,
               console);
  writeOnePass({BulletinStyle::coloured, false}, job.ansiPath, job, state, table, scale, files,
               console);
  writeUnusedList(job.unusedListPath, job.days, table, files, console);
  if (job.utf8Path) {
    writeOnePass({BulletinStyle::coloured, true}, *job.utf8Path, job, state, table, scale, files,
                 console);
  }
  return scale;
}

}  // namespace quorvex
