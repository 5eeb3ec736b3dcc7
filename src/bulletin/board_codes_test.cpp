// The pipe and Ctrl-A bulletins read back by small readers of each code
// set into cells of character, foreground and background, against the
// cells of the ANSI bulletin of the same run read by an SGR reader: the
// example, every colour of the row cycle with a removed area, and names
// that hold '|' with digits after it and byte 1.
#include "bulletin/board_codes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// A cell's colours in the ANSI order, 8 added to a bright foreground.
struct Cell {
  char character;
  int foreground;
  int background;
  friend bool operator==(const Cell&, const Cell&) = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "'" << cell.character << "' " << cell.foreground << "/" << cell.background;
}

using Screen = std::vector<std::vector<Cell>>;

struct Pen {
  int foreground = 7;
  int background = 0;
  bool bright = false;
  Cell cell(char c) const { return {c, foreground + (bright ? 8 : 0), background}; }
};

std::vector<std::string> linesOf(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(bytes.substr(start, end - start));
  }
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  return lines;
}

// ESC [ n ; n ... m with 0, 1, 30-37 and 40-47: the sequences a bulletin uses.
Screen readAnsi(const std::string& bytes) {
  Screen screen;
  Pen pen;
  for (const std::string& line : linesOf(bytes)) {
    std::vector<Cell>& row = screen.emplace_back();
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line[k] != '\x1b') {
        row.push_back(pen.cell(line[k]));
        continue;
      }
      const std::size_t end = line.find('m', k);
      EXPECT_EQ(line[k + 1], '[');
      std::string parameters = line.substr(k + 2, end - k - 2) + ";";
      for (std::size_t at = 0, next; (next = parameters.find(';', at)) != std::string::npos;
           at = next + 1) {
        const int value = std::stoi(parameters.substr(at, next - at));
        if (value == 0) pen = Pen{};
        if (value == 1) pen.bright = true;
        if (value >= 30 && value <= 37) pen.foreground = value - 30;
        if (value >= 40 && value <= 47) pen.background = value - 40;
      }
      k = end;
    }
  }
  return screen;
}

constexpr int ansiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// |00 to |15 the foreground, |16 to |23 the background, in the PC's order.
Screen readPipe(const std::string& bytes) {
  Screen screen;
  Pen pen;
  for (const std::string& line : linesOf(bytes)) {
    std::vector<Cell>& row = screen.emplace_back();
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line[k] != '|') {
        row.push_back(pen.cell(line[k]));
        continue;
      }
      const int code = std::stoi(line.substr(k + 1, 2));
      EXPECT_TRUE(std::isdigit(line[k + 1]) && std::isdigit(line[k + 2]) && code <= 23) << line;
      if (code < 16) {
        pen.foreground = ansiOfPc[code % 8];
        pen.bright = code >= 8;
      } else {
        pen.background = ansiOfPc[code - 16];
      }
      k += 2;
    }
  }
  return screen;
}

// Byte 1 and K R G Y B M C W, 0 to 7, H or N.
Screen readCtrlA(const std::string& bytes) {
  const std::string letters = "KRGYBMCW";
  Screen screen;
  Pen pen;
  for (const std::string& line : linesOf(bytes)) {
    std::vector<Cell>& row = screen.emplace_back();
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line[k] != '\x01') {
        row.push_back(pen.cell(line[k]));
        continue;
      }
      const char code = line.at(++k);
      if (letters.find(code) != std::string::npos) {
        pen.foreground = static_cast<int>(letters.find(code));
      } else if (code >= '0' && code <= '7') {
        pen.background = code - '0';
      } else if (code == 'H') {
        pen.bright = true;
      } else if (code == 'N') {
        pen = Pen{};
      } else {
        ADD_FAILURE() << "no Ctrl-A code: " << code;
      }
    }
  }
  return screen;
}

struct Area {
  std::string name;
  double sent;
  double firstDay;
  double lastDay;
};

struct BoardCodesTest : ::testing::Test {
  MemoryFileSystem disk;
  FileTable files{disk};
  StringSink screen;
  FixedClock clock{CalendarDate{1993, 4, 7}};
  Console console{ConsoleSetup{.stream = &screen, .clock = &clock}};
  OutputChoices choices;
  ScanState state{.startText = "04-01-93", .endText = "04-07-93", .dayCount = 7};
  AreaTable table;

  BoardCodesTest() { disk.setCurrentDirectory("BBS"); }

  void fill(const std::vector<Area>& areas) {
    for (std::size_t k = 0; k < areas.size(); ++k) {
      AreaRecord& record = table.slot(static_cast<int>(k) + 1);
      storeField(record.name, areas[k].name);
      record.sent = areas[k].sent;
      record.firstDay = areas[k].firstDay;
      record.lastDay = areas[k].lastDay;
    }
  }

  // The ANSI bulletin's cells, and the two code files written from the
  // same run's lines.
  Screen writeAll() {
    const AreaReport report = reportAreas(state, table, findBarScale(table), 7, {}, 0);
    const OutputJob job{report, choices, files, console};
    writeAnsiBulletin({"BULLETIN.ANS", 8}, job);
    writePipeBulletin({"BULLETIN.PIP"}, job);
    writeCtrlABulletin({"BULLETIN.CTA"}, job);
    EXPECT_EQ(disk.openHandleCount(), 0u);
    return readAnsi(disk.fileContents("C:\\BBS\\BULLETIN.ANS"));
  }
  std::string pipeFile() { return disk.fileContents("C:\\BBS\\BULLETIN.PIP"); }
  std::string ctrlAFile() { return disk.fileContents("C:\\BBS\\BULLETIN.CTA"); }
};

TEST_F(BoardCodesTest, TheExampleHasTheCellsOfTheAnsiBulletin) {
  fill({{"LOCAL", 20, 1, 7},
        {"GENERAL", 12, 1, 7},
        {"CHAT", 11, 2, 7},
        {"SYSOP", 5, 5, 6},
        {"NETMAIL", 0, 1, 7}});
  const Screen ansi = writeAll();
  ASSERT_EQ(ansi.size(), 11u);
  EXPECT_EQ(readPipe(pipeFile()), ansi);
  EXPECT_EQ(readCtrlA(ctrlAFile()), ansi);
  // The codes themselves, so that the readers are checked against the codes
  // that boards read, not only against each other.
  const std::vector<std::string> pipe = linesOf(pipeFile());
  EXPECT_EQ(pipe[0].substr(0, 11), "|15|20     ");
  EXPECT_EQ(pipe[4], "|10|16LOCAL        7 =    20 " + std::string(41, '\xdb') + "(41%)|07|16");
  EXPECT_EQ(pipe[9], "Bulletin Courtesy Of Quorvex");
  const std::vector<std::string> ctrlA = linesOf(ctrlAFile());
  EXPECT_EQ(ctrlA[3],
            "\x01H\x01Y\x01"
            "0" +
                std::string(79, '=') + "\x01N");
  EXPECT_EQ(ctrlA[5].substr(0, 13),
            "\x01H\x01"
            "B\x01"
            "0GENERAL");
}

TEST_F(BoardCodesTest, EveryRowColourAndARemovedAreaKeepTheirCells) {
  std::vector<Area> areas;
  for (int k = 0; k < 8; ++k) areas.push_back({"AREA" + std::to_string(k), 8.0 - k, 1, 7});
  areas.push_back({"GONE", 3, 1, 5});
  fill(areas);
  const Screen ansi = writeAll();
  ASSERT_EQ(ansi.size(), 15u);
  std::vector<int> rowColours;
  for (std::size_t row = 4; row < 13; ++row) rowColours.push_back(ansi[row][0].foreground);
  EXPECT_EQ(rowColours, (std::vector<int>{10, 12, 14, 9, 11, 13, 15, 10, 12}));
  EXPECT_EQ(readPipe(pipeFile()), ansi);
  EXPECT_EQ(readCtrlA(ctrlAFile()), ansi);
}

TEST_F(BoardCodesTest, NamesStartNoCode) {
  fill({{"A|12|B", 3, 1, 7}, {"|CL|0", 2, 1, 7}, {"X\x01Y\x01N", 1, 1, 7}});
  const Screen ansi = writeAll();
  // A '|' in a name is written as the box character that looks like it.
  Screen pipeExpected = ansi;
  for (std::vector<Cell>& row : pipeExpected) {
    for (Cell& cell : row) {
      if (cell.character == '|') cell.character = pipeStandIn;
    }
  }
  EXPECT_NE(pipeExpected, ansi);
  EXPECT_EQ(readPipe(pipeFile()), pipeExpected);
  // Byte 1 is already '?' in every bulletin.
  EXPECT_EQ(readCtrlA(ctrlAFile()), ansi);
  EXPECT_EQ(ansi[6][1].character, '?');
}

TEST_F(BoardCodesTest, TheOperatorsClosingLinesAreGuardedToo) {
  choices.titleLine = "Board | 12 \x01H";
  fill({{"LOCAL", 1, 1, 7}});
  writeAll();
  EXPECT_EQ(linesOf(pipeFile())[5], "Board \xb3 12 \x01H");
  EXPECT_EQ(linesOf(ctrlAFile())[5], "Board | 12 ?H");
}

}  // namespace
}  // namespace quorvex
