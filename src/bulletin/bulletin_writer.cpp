// The bulletin writer: the same bulletin in each form, plain text, with
// ANSI colour sequences around its lines and block bars, and that one again
// in UTF-8, each from the rows of the report.
#include "bulletin/bulletin_writer.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "basic/cp437.hpp"
#include "basic/number_reading.hpp"
#include "basic/number_text.hpp"
#include "basic/single_real.hpp"
#include "bulletin/sauce_record.hpp"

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

// Empty on the plain pass, so that it writes no escape byte.
struct AnsiPalette {
  Text csi;
  Text headingColour;
  Text datesColour;
  Text ruleColour;
  Text resetColour;
};

struct BulletinPass {
  AnsiPalette palette;
  Text barChar = "*";
  int rowColour = firstRowColour;
  bool ansi = false;
  bool utf8 = false;  // the ANSI pass's lines, written in UTF-8
};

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

void setUpAnsiPalette(BulletinPass& pass) {
  AnsiPalette& palette = pass.palette;
  palette.csi = charText(escapeCode) + "[";
  palette.headingColour = palette.csi + "1;37;41m";
  palette.datesColour = palette.csi + "1;37;44m";
  palette.ruleColour = palette.csi + "1;33;40m";
  palette.resetColour = palette.csi + "0m";
  pass.barChar = charText(blockCode);
}

Text blanks(std::size_t count) {
  return Text(count, ' ');
}

void writeWrapped(BulletinFile& file, std::string_view front, std::string_view text,
                  std::string_view back) {
  Text line;
  line.reserve(front.size() + text.size() + back.size());
  line.append(front).append(text).append(back);
  file.writeLine(line);
}

void writeHeadings(BulletinFile& file, const BulletinPass& pass, const AreaReport& report) {
  const AnsiPalette& palette = pass.palette;
  const Text starting = blanks(5) + "Starting" + blanks(25) + "Days" + blanks(25) + "Ending";
  writeWrapped(file, palette.headingColour, padTo79(starting), palette.resetColour);
  // The dates are the first characters of the log's dated lines: a control
  // byte there reaches no caller's terminal either.
  const Text dates = blanks(5) + visibleText(report.firstDateText) + blanks(25) +
                     singleText(report.dayCount) + blanks(25) + visibleText(report.lastDateText);
  writeWrapped(file, palette.datesColour, padTo79(dates), palette.resetColour);
  writeWrapped(file, palette.headingColour, padTo79(areaHeading), palette.resetColour);
  writeWrapped(file, palette.ruleColour, Text(bulletinWidth, '='), palette.resetColour);
}

// The row text of one area, without its colour sequence. Built into a text
// that the caller keeps. The name comes from the log: no control byte of it
// may reach a caller's terminal.
void buildRow(const ReportedArea& area, const BulletinPass& pass, Text& row) {
  row.clear();
  appendVisible(row, area.field);
  row.append(" ");
  row.append(padNumber(doubleText(area.daysActive))).append(" = ");
  row.append(padNumber(doubleText(area.sent))).append(" ");
  if (area.removed) {
    row.append(removedText);
    return;
  }
  row.append(repeatChar(area.barCells, pass.barChar));
  row.append("(").append(trimLeft(singleText(singleFromReal(area.percent)))).append("%)");
}

void writeOnePass(BulletinPass& pass, const ConfiguredPath& target, const OutputJob& job) {
  const AreaReport& report = job.report;
  const OutputChoices& choices = job.choices;
  BulletinFile file(job.files, target, pass.utf8);
  writeHeadings(file, pass, report);

  std::size_t rows = report.areas.size();
  if (choices.rowLimit > 0) rows = std::min(rows, static_cast<std::size_t>(choices.rowLimit));
  Text row;
  Text line;
  for (std::size_t i = 0; i < rows; ++i) {
    buildRow(report.areas[i], pass, row);
    if (pass.ansi) {
      pass.rowColour += 2;
      if (pass.rowColour > lastRowColour) pass.rowColour -= 7;
      line.assign(pass.palette.csi)
          .append("1;")
          .append(trimBoth(singleText(static_cast<Single>(pass.rowColour))))
          .append(";40m")
          .append(row)
          .append(pass.palette.resetColour);
    } else {
      line.assign(row);
    }
    job.console.printText(".", PrintEnding::noLineEnd);
    file.writeLine(line);
  }

  file.writeLine(choices.titleLine);
  file.writeLine(choices.creditLine);
  const bool sauce = pass.ansi && choices.sauce;
  file.close(sauce ? std::optional<CalendarDate>(report.generated.date) : std::nullopt,
             sauceTitleOf(choices));
  job.console.printText("", PrintEnding::lineEnd);
}

BulletinPass ansiPass(bool utf8) {
  BulletinPass pass;
  pass.ansi = true;
  pass.utf8 = utf8;
  setUpAnsiPalette(pass);
  return pass;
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

void writePlainBulletin(const ConfiguredPath& path, const OutputJob& job) {
  BulletinPass plain;
  writeOnePass(plain, path, job);
}

void writeAnsiBulletin(const ConfiguredPath& path, const OutputJob& job) {
  BulletinPass ansi = ansiPass(false);
  writeOnePass(ansi, path, job);
}

void writeUtf8Bulletin(const ConfiguredPath& path, const OutputJob& job) {
  BulletinPass utf8 = ansiPass(true);
  writeOnePass(utf8, path, job);
}

Text sauceTitleOf(const OutputChoices& choices) {
  return choices.titleLine;
}

}  // namespace quorvex
