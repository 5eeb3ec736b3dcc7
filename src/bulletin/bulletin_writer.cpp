// Writes the same bulletin in each form: plain, with ANSI colour sequences
// around its lines and block bars, and the ANSI form again in UTF-8, each
// from the lines of one layout made from the report.
#include "bulletin/bulletin_writer.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "basic/cp437.hpp"
#include "basic/number_reading.hpp"
#include "basic/number_text.hpp"
#include "basic/single_real.hpp"
#include "basic/utf8.hpp"
#include "bulletin/sauce_record.hpp"

namespace quorvex {

namespace {

constexpr int bulletinWidth = 79;
constexpr std::string_view removedNotice = "This Conference Has Been Removed From Service";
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

// One bulletin file. Its lines are converted to UTF-8 for the UTF-8 pass,
// and its bytes and lines are counted for a SAUCE record at its end.
class BulletinFile {
 public:
  BulletinFile(FileTable& files, const ConfiguredPath& target, bool utf8)
      : files_(files), fileNumber_(files.freeFileNumber()), utf8_(utf8) {
    files_.openLineFile(target, fileNumber_, FileMode::output);
  }

  void writeLine(std::string_view line) {
    if (utf8_) {
      converted_.clear();
      appendUtf8OfCp437(converted_, line);
      line = converted_;
    }
    files_.writeLine(fileNumber_, line);
    bytes_ += line.size() + 2;
    ++lines_;
  }

  void close(const std::optional<CalendarDate>& sauceDate, std::string_view title) {
    if (sauceDate) {
      constexpr auto most16 = std::numeric_limits<std::uint16_t>::max();
      constexpr auto most32 = std::numeric_limits<std::uint32_t>::max();
      const std::array<char, sauceRecordSize> record = sauceRecord(
          {title, *sauceDate, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes_, most32)),
           static_cast<std::uint16_t>(std::min<std::uint64_t>(lines_, most16))});
      files_.writeBytes(fileNumber_, std::string_view(&endOfFileMark, 1));
      files_.writeBytes(fileNumber_, std::string_view(record.data(), record.size()));
    }
    files_.closeFile(fileNumber_);
  }

 private:
  FileTable& files_;
  const int fileNumber_;
  const bool utf8_;
  Text converted_;
  std::uint64_t bytes_ = 0;
  std::uint64_t lines_ = 0;
};

Text blanks(std::size_t count) {
  return Text(count, ' ');
}

// Hands each line of the bulletin to the sink as it is made, with its
// colour in the coloured style. The sink gets the same object each time,
// so a sink that keeps a line must copy it.
class LineList {
 public:
  LineList(BulletinStyle style, const BulletinLineSink& sink) : style_(style), sink_(sink) {}

  void add(TextColour colour, Text bytes, bool areaRow = false) {
    line_.colour.reset();
    if (style_ == BulletinStyle::coloured) line_.colour = colour;
    hand(std::move(bytes), areaRow);
  }
  void addUncoloured(std::string_view bytes) {
    line_.colour.reset();
    hand(Text(bytes), false);
  }

 private:
  void hand(Text bytes, bool areaRow) {
    line_.text = std::move(bytes);
    line_.areaRow = areaRow;
    sink_(line_);
  }

  BulletinStyle style_;
  const BulletinLineSink& sink_;
  BulletinLine line_;
};

void addHeadings(LineList& lines, const AreaReport& report) {
  const Text starting = blanks(5) + "Starting" + blanks(25) + "Days" + blanks(25) + "Ending";
  lines.add(headingColour, padTo79(starting));
  // The dates are the first characters of the log's dated lines, so their
  // control bytes are shown as '?' too.
  const Text dates = blanks(5) + visibleText(report.firstDateText) + blanks(25) +
                     singleText(report.dayCount) + blanks(25) + visibleText(report.lastDateText);
  lines.add(datesColour, padTo79(dates));
  lines.add(headingColour, padTo79(areaHeading));
  lines.add(ruleColour, Text(bulletinWidth, '='));
}

// The row of one area. The name comes from the log, so none of its control
// bytes may reach a caller's terminal.
Text areaRowLine(const ReportedArea& area, std::string_view barChar) {
  Text row;
  appendVisible(row, area.field);
  row.append(" ");
  row.append(padNumber(doubleText(area.daysActive))).append(" = ");
  row.append(padNumber(doubleText(area.sent))).append(" ");
  if (area.removed) {
    row.append(removedNotice);
    return row;
  }
  row.append(repeatChar(area.barCells, barChar));
  row.append("(").append(trimLeft(singleText(singleFromReal(area.percent)))).append("%)");
  return row;
}

// Appends a line with its ANSI sequences: its colour set first and reset at
// its end.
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
  bool utf8 = false;  // the coloured lines converted to UTF-8
};

void writeOnePass(const BulletinPass& pass, const ConfiguredPath& target, const OutputJob& job) {
  BulletinFile file(job.files, target, pass.utf8);
  Text line;
  forEachBulletinLine(pass.style, job, [&](const BulletinLine& bulletinLine) {
    if (bulletinLine.areaRow) job.console.printText(".", PrintEnding::noLineEnd);
    line.clear();
    appendAnsiLine(line, bulletinLine);
    file.writeLine(line);
  });
  const bool sauce = pass.style == BulletinStyle::coloured && job.choices.sauce;
  file.close(sauce ? std::optional<CalendarDate>(job.report.generated.date) : std::nullopt,
             boardNameOf(job.choices));
  job.console.printText("", PrintEnding::lineEnd);
}

}  // namespace

Text padNumber(std::string_view digits) {
  const std::string_view trimmed = trimBoth(digits);
  const double value = numberFromText(trimmed);
  Text padded;
  padded.reserve(trimmed.size() + 4);
  for (const double limit : {10000.0, 1000.0, 100.0, 10.0}) {
    if (value < limit) padded.push_back(' ');
  }
  padded.append(trimmed);
  return padded;
}

Text padTo79(std::string_view line) {
  Text padded(line);
  if (padded.size() < bulletinWidth) padded.resize(bulletinWidth, ' ');
  return padded;
}

void forEachBulletinLine(BulletinStyle style, const OutputJob& job, const BulletinLineSink& sink) {
  const AreaReport& report = job.report;
  const OutputChoices& choices = job.choices;
  LineList lines(style, sink);
  addHeadings(lines, report);
  const Text barChar = style == BulletinStyle::coloured ? charText(blockCode) : Text("*");
  std::size_t rows = report.areas.size();
  if (choices.rowLimit > 0) rows = std::min(rows, static_cast<std::size_t>(choices.rowLimit));
  int rowColour = firstRowColour;
  for (std::size_t i = 0; i < rows; ++i) {
    rowColour += 2;
    if (rowColour > lastRowColour) rowColour -= 7;
    const TextColour colour{.foreground = rowColour - 30, .background = 0, .bright = true};
    lines.add(colour, areaRowLine(report.areas[i], barChar), true);
  }
  lines.addUncoloured(choices.titleLine);
  lines.addUncoloured(choices.creditLine);
}

std::vector<BulletinLine> bulletinLines(BulletinStyle style, const OutputJob& job) {
  std::vector<BulletinLine> lines;
  forEachBulletinLine(style, job, [&lines](const BulletinLine& line) { lines.push_back(line); });
  return lines;
}

void writePlainBulletin(const ConfiguredPath& path, const OutputJob& job) {
  writeOnePass({BulletinStyle::plain, false}, path, job);
}

void writeAnsiBulletin(const ConfiguredPath& path, const OutputJob& job) {
  writeOnePass({BulletinStyle::coloured, false}, path, job);
}

void writeUtf8Bulletin(const ConfiguredPath& path, const OutputJob& job) {
  writeOnePass({BulletinStyle::coloured, true}, path, job);
}

Text boardNameOf(const OutputChoices& choices) {
  if (choices.boardName.empty()) return choices.titleLine;
  // SAUCE readers and tossers show the name in code page 437: each
  // character of the board's name is its code there, or '?' where it has
  // none (or only a control code).
  Text title;
  std::string_view rest = choices.boardName;
  while (!rest.empty()) {
    const Utf8Reading reading = readUtf8(rest);
    const std::optional<std::uint8_t> code = reading.result == Utf8Reading::Result::character
                                                 ? cp437CodeOf(reading.character)
                                                 : std::nullopt;
    title.push_back(code && *code >= 32 && *code != 127 ? static_cast<char>(*code) : '?');
    rest.remove_prefix(std::max<std::size_t>(reading.length, 1));
  }
  return title;
}

}  // namespace quorvex
