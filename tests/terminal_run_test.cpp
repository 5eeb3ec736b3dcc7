// The whole program on a pseudo-terminal behind an emulated terminal:
// signals from outside while the scan waits for more of its log, and logs
// full of bytes that a terminal would act on. Whatever the log holds, the
// terminal receives only the painter's own sequences, code page 437 glyphs
// and the bell; and at every end the terminal's modes, its scrolling region
// and its drawing attributes are what they were.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/cp437.hpp"
#include "basic/failure.hpp"
#include "hostile_logs.hpp"
#include "testing/program_runner.hpp"
#include "testing/pty_terminal.hpp"

namespace quorvex::testing {
namespace {

std::u32string wide(std::string_view ascii) {
  return std::u32string(ascii.begin(), ascii.end());
}

// A board directory with a configuration naming MAIL.LOG, BULLETIN.TXT and
// BULLETIN.ANS and a window of 7 days.
struct Board {
  Board() { dir.write("QUORVEX.CFG", config); }
  PtyCommand quorvex() const { return {.arguments = {programPath()}, .directory = dir.path()}; }

  TempDirectory dir;
  const std::string config = configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7");
};

// The result of checking what the program sent: every ESC must begin one of
// the painter's own sequences (or the terminal reset that a signal handler
// sends), and every other byte must belong to the UTF-8 form of a code page
// 437 glyph or be a bell.
struct SentBytes {
  std::string fault;  // the first byte that does not belong there; empty: none
  int bells = 0;
};

std::string excerpt(const std::string& bytes, std::size_t at) {
  std::string shown = "at byte " + std::to_string(at) + ":";
  for (std::size_t i = at; i < bytes.size() && i < at + 16; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(bytes[i]));
    shown += hex;
  }
  return shown;
}

SentBytes takeApart(const std::string& output, bool signalResetAllowed) {
  // Region, whole-screen region, index, cursor move, colours, attributes
  // reset, erase to the end of the row, cursor-position request.
  static const std::regex painterSequence(
      "\x1b(\\[[0-9]+;[0-9]+[rH]|\\[r|D|\\[0;(5;)?(3[0-7]|9[0-7]);4[0-7]m|\\[0m|\\[K|\\[6n)");
  static const std::regex resetSequence("\x1b[78]");  // cursor saved and restored
  SentBytes sent;
  std::size_t i = 0;
  while (i < output.size() && sent.fault.empty()) {
    const auto byte = static_cast<unsigned char>(output[i]);
    if (byte == 0x1b) {
      const auto from = output.begin() + static_cast<std::ptrdiff_t>(i);
      const auto to = output.begin() + static_cast<std::ptrdiff_t>(std::min(output.size(), i + 24));
      std::smatch match;
      if (std::regex_search(from, to, match, painterSequence,
                            std::regex_constants::match_continuous) ||
          (signalResetAllowed && std::regex_search(from, to, match, resetSequence,
                                                   std::regex_constants::match_continuous))) {
        i += static_cast<std::size_t>(match.length(0));
      } else {
        sent.fault = "a sequence not the painter's " + excerpt(output, i);
      }
    } else if (byte == 0x07) {
      ++sent.bells;
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      sent.fault = "a control byte " + excerpt(output, i);
    } else if (byte < 0x80) {
      ++i;
    } else {
      const std::size_t length = byte >= 0xf0 ? 4 : byte >= 0xe0 ? 3 : byte >= 0xc0 ? 2 : 0;
      char32_t character = length == 4 ? byte & 7u : length == 3 ? byte & 15u : byte & 31u;
      bool wellFormed = length != 0 && i + length <= output.size();
      for (std::size_t k = 1; wellFormed && k < length; ++k) {
        const auto next = static_cast<unsigned char>(output[i + k]);
        wellFormed = (next & 0xc0) == 0x80;
        character = character << 6 | (next & 0x3fu);
      }
      if (!wellFormed) {
        sent.fault = "no UTF-8 " + excerpt(output, i);
      } else if (character >= 0x80 && character <= 0x9f) {
        sent.fault = "a C1 control " + excerpt(output, i);
      } else if (!cp437CodeOf(character)) {
        sent.fault = "no code page 437 glyph " + excerpt(output, i);
      }
      i += length;
    }
  }
  return sent;
}

// What the terminal received, split into the program's picture and the
// diagnostics. The program writes those to standard error only once it has
// given the terminal back, as whole lines at the very end ("quorvex: ..."
// and a line end, which the terminal turns into CR LF).
struct TerminalOutput {
  std::string picture;
  std::string diagnostics;
};

TerminalOutput splitDiagnostics(const std::string& output) {
  static const std::regex diagnosticLines("(quorvex: [^\r\n\x1b]*\r\n)+");
  for (std::size_t at = output.find("quorvex: "); at != std::string::npos;
       at = output.find("quorvex: ", at + 1)) {
    if (std::regex_match(output.begin() + static_cast<std::ptrdiff_t>(at), output.end(),
                         diagnosticLines)) {
      return {output.substr(0, at), output.substr(at)};
    }
  }
  return {output, ""};
}

// Checks that the terminal scrolls as a whole again and draws in its own
// attributes.
void expectDrawingStateGivenBack(PtyRun& run) {
  const std::u32string secondRow = run.rowText(2);
  // A line feed on the last row scrolls the whole screen, not a region.
  run.show("\x1b[" + std::to_string(run.rows()) + ";1H\n");
  EXPECT_EQ(run.rowText(1), secondRow) << "a scrolling region was left set";
  run.show("Z");
  const VTermScreenCell cell = run.cell(run.rows(), 1);
  EXPECT_EQ(cell.chars[0], U'Z');
  EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) && VTERM_COLOR_IS_DEFAULT_BG(&cell.bg))
      << "colours were left set";
  EXPECT_EQ(cell.attrs.blink, 0u);
  EXPECT_EQ(cell.attrs.bold, 0u);
  EXPECT_EQ(cell.attrs.reverse, 0u);
}

void expectNoPropertyChanged(const PtyRun& run) {
  EXPECT_TRUE(run.properties.empty()) << "first changed property " << run.properties.front();
}

TEST(ProgramOnATerminal, SignalDuringTheScanGivesTheTerminalBackAndWritesNothing) {
  for (int number : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(number));
    Board board;
    const std::string oldBulletin = "Last week's bulletin\r\n";
    const std::string oldList = "GENERAL  has exported 0 messages for 7 days. As of 12-15-2026\r\n";
    board.dir.write("BULLETIN.TXT", oldBulletin);
    board.dir.write("NOTUSED.LST", oldList);
    // A log of a few blocks whose reads are held: while the program waits
    // for the next block, the first one's lines stand on the screen and
    // the echo window (rows 3 to 20) has scrolled the export line off its
    // top, so that the terminal's scrolling region is in use when the
    // signal comes.
    std::string log = todayInLog() + " 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";
    for (int line = 1; log.size() < std::size_t{3} * 1024 * 1024; ++line) {
      log += "Scanned line " + std::to_string(line) + "\r\n";
    }
    board.dir.write("MAIL.LOG", log);

    PtyRun run;
    run.show("$ quorvex\r\n");
    PtyCommand command = board.quorvex();
    command.environment = {"LD_PRELOAD=" + heldStepsLibrary(), "QUORVEX_TEST_SLOW_READS_MS=700",
                           "ASAN_OPTIONS=verify_asan_link_order=0"};
    run.start(command);
    const bool scanning = run.pumpUntil(
        [&] { return run.rowContains(1, U"Start -=> ") && run.rowContains(3, U"Scanned line"); },
        10000);
    ASSERT_TRUE(scanning) << "the screen never showed the scan";
    EXPECT_FALSE(sameModes(run.modesNow(), run.startModes)) << "the keyboard is not raw";

    run.signal(number);
    const int status = run.wait(10000);
    EXPECT_FALSE(run.timedOut());
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << "wait status " << status;
    EXPECT_TRUE(sameModes(run.modesNow(), run.startModes)) << "the modes were not restored";
    expectNoPropertyChanged(run);
    EXPECT_EQ(takeApart(run.output, true).fault, "");
    expectDrawingStateGivenBack(run);
    EXPECT_EQ(board.dir.read("BULLETIN.TXT"), oldBulletin);
    EXPECT_FALSE(board.dir.exists("BULLETIN.ANS"));
    EXPECT_EQ(board.dir.read("NOTUSED.LST"), oldList);
    EXPECT_EQ(board.dir.read("QUORVEX.CFG"), board.config);
  }
}

TEST(ProgramOnATerminal, HostileLogsEndAsSpecifiedAndReachTheTerminalOnlyAsGlyphs) {
  for (const HostileLog& hostile : hostileLogs()) {
    SCOPED_TRACE(hostile.name);
    Board board;
    board.dir.write("MAIL.LOG", hostile.bytes);
    PtyRun run;
    run.show("$ quorvex\r\n");
    run.start(board.quorvex());
    const int status = run.wait(30000);
    ASSERT_FALSE(run.timedOut()) << "the run hung";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    const int exitStatus = WEXITSTATUS(status);
    if (hostile.status >= 0) {
      EXPECT_EQ(exitStatus, hostile.status);
    }
    const bool finished = exitStatus == 0;
    EXPECT_EQ(board.dir.exists("BULLETIN.TXT"), finished);
    EXPECT_EQ(board.dir.exists("BULLETIN.ANS"), finished);
    EXPECT_EQ(board.dir.exists("NOTUSED.LST"), finished);
    if (!finished) {
      const std::string report(failureMessage(static_cast<FailureCode>(exitStatus)));
      EXPECT_TRUE(run.anyRowContains(wide(report + " in module QUORVEX  at address ")))
          << "no report for status " << exitStatus;
    }

    expectNoPropertyChanged(run);
    const TerminalOutput output = splitDiagnostics(run.output);
    if (!finished) {
      const std::string report(failureMessage(static_cast<FailureCode>(exitStatus)));
      EXPECT_THAT(output.diagnostics, ::testing::HasSubstr(report)) << "not on standard error";
    }
    const SentBytes sent = takeApart(output.picture, false);
    EXPECT_EQ(sent.fault, "");
    // Every byte 7 of a line shown rings the bell, once for each time the
    // line is shown: the status header shows the first 8 characters of the
    // first and the latest dated line again at every dated line.
    if (finished) {
      EXPECT_GE(sent.bells, bellsIn(hostile.bytes));
    } else {
      EXPECT_LE(sent.bells, bellsIn(hostile.bytes));
    }
    EXPECT_EQ(run.bells, sent.bells);
    EXPECT_TRUE(sameModes(run.modesNow(), run.startModes));
    expectDrawingStateGivenBack(run);
  }
}

TEST(ProgramOnATerminal, ControlsOfALogLineAreShownAsTheirGlyphs) {
  Board board;
  board.dir.write("MAIL.LOG", escapeLog());
  PtyRun run;
  run.start(board.quorvex());
  EXPECT_EQ(run.wait(30000), 0);
  EXPECT_TRUE(run.anyRowContains(U"Hostility OSC ←]0;Owned←]2;Hacked←\\←]52;"));
  EXPECT_TRUE(run.anyRowContains(U"Hostility C1 ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ¢2J¥0;C1"));
  EXPECT_TRUE(run.anyRowContains(U"Hostility NUL NUL"));
  // A byte 26 with more after it is a character (its bell rings).
  EXPECT_TRUE(run.anyRowContains(U"→←]2;AFTERAFTER the byte 26"));
}

// Shows the shell's lines before a run: numbered lines of the given width,
// then the command line, with the cursor left on the row below it. Returns
// the rows shown.
std::vector<std::u32string> showShellLines(PtyRun& run, int count, std::size_t width) {
  std::vector<std::u32string> rows;
  for (int i = 1; i <= count; ++i) {
    std::string line = "shell line " + std::to_string(i) + " ";
    line.resize(width, 'x');
    run.show(line + "\r\n");
    rows.push_back(wide(line));
  }
  run.show("$ quorvex\r\n");
  rows.push_back(wide("$ quorvex"));
  return rows;
}

std::u32string trimmed(std::u32string row) {
  row.erase(row.find_last_not_of(U' ') + 1);
  return row;
}

// Writes a log with one line dated today, for a run that ends at once.
void writeShortLog(const Board& board) {
  board.dir.write("MAIL.LOG",
                  todayInLog() + " 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n");
}

TEST(ProgramOnATerminal, TheShellsLinesScrollIntoTheHistoryBeforeTheFirstClear) {
  struct Size {
    int rows, columns;
  };
  for (const Size size : {Size{25, 80}, Size{30, 120}}) {
    SCOPED_TRACE(size.columns);
    Board board;
    writeShortLog(board);
    PtyRun run(size.rows, size.columns);
    const std::vector<std::u32string> shell = showShellLines(run, 60, 40);
    run.start(board.quorvex());
    ASSERT_EQ(run.wait(), 0);
    // Every line, whole and in order, among the rows that left the screen.
    std::vector<std::u32string> history;
    for (const std::u32string& row : run.scrollback) history.push_back(trimmed(row));
    const auto found = std::search(history.begin(), history.end(), shell.begin(), shell.end());
    EXPECT_TRUE(found != history.end()) << "the shell's lines are not all in the history";
    EXPECT_TRUE(run.anyRowContains(U"Start -=> "));
  }
}

TEST(ProgramOnATerminal, AClearBlanksAWiderTerminalPastTheScreen) {
  struct Case {
    const char* name;
    bool cursorHome;  // the old rows are below the cursor, so they are not history
  };
  for (const Case& c : {Case{"after the shell's lines", false}, Case{"cursor moved home", true}}) {
    SCOPED_TRACE(c.name);
    Board board;
    writeShortLog(board);
    PtyRun run(25, 120);
    showShellLines(run, 60, 120);
    if (c.cursorHome) run.show("\x1b[H");
    run.start(board.quorvex());
    ASSERT_EQ(run.wait(), 0);
    for (int row = 1; row <= run.rows(); ++row) {
      EXPECT_EQ(trimmed(run.rowText(row).substr(80)), U"") << "row " << row;
    }
  }
}

TEST(ProgramOnATerminal, ATerminalThatCannotBeDrawnOnGetsTheStream) {
  for (const std::optional<std::string>& type :
       {std::optional<std::string>(), std::optional<std::string>(""),
        std::optional<std::string>("dumb")}) {
    SCOPED_TRACE(type.value_or("(unset)"));
    Board board;
    writeShortLog(board);
    PtyRun run;
    PtyCommand command = board.quorvex();
    command.terminalType = type;
    run.start(command);
    ASSERT_EQ(run.wait(), 0);
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "an escape sequence was sent";
    EXPECT_NE(run.output.find("06:00 Mail run"), std::string::npos);
    EXPECT_EQ(run.output.find("Hit any key"), std::string::npos);
    EXPECT_TRUE(board.dir.exists("BULLETIN.ANS"));
  }
}

// The bytes that a terminal receiving the redirected output is sent for a
// log: line ends stay, and every other control byte (C1 included) becomes
// '?'.
std::string visibleOnATerminal(const std::string& log) {
  std::string shown = log;
  for (char& c : shown) {
    const auto code = static_cast<unsigned char>(c);
    if (c != '\r' && c != '\n' && (code < 32 || code == 127 || (code >= 128 && code < 160))) {
      c = '?';
    }
  }
  return shown;
}

// Such a terminal still acts on any control byte that reaches it. The log
// has a line that retitles the window, an area name that switches on the
// alternate screen, a C1 CSI in its UTF-8 form, a bell, a tab, a backspace
// and a DEL (in the dated line too, which the status header shows). The
// run must leave the terminal exactly as the same log with '?' for each
// control byte does: the same bytes sent, no title or mode changed, no
// bell.
TEST(ProgramOnATerminal, ATerminalThatGetsTheStreamIsSentNoControl) {
  const std::string log = todayInLog() + " 06:00 Mail run \x1b]0;PWNED\x07\r\n" +
                          "Retitle \x1b]0;PWNED\x07 here\r\n"
                          "Messages exported : 3 in \x1b[?1049hALT\r\n"
                          "C1 \xc2\x9b"
                          "2J bell \x07 tab \t bs \x08 del \x7f end\r\n";
  for (const std::optional<std::string>& type :
       {std::optional<std::string>("dumb"), std::optional<std::string>()}) {
    SCOPED_TRACE(type.value_or("(unset)"));
    std::string sent[2];
    for (const bool visible : {false, true}) {
      Board board;
      board.dir.write("MAIL.LOG", visible ? visibleOnATerminal(log) : log);
      PtyRun run;
      PtyCommand command = board.quorvex();
      command.terminalType = type;
      run.start(command);
      ASSERT_EQ(run.wait(), 0);
      expectNoPropertyChanged(run);
      EXPECT_EQ(run.bells, 0);
      sent[visible ? 1 : 0] = run.output;
      if (visible) continue;
      EXPECT_TRUE(run.anyRowContains(U"Retitle ?]0;PWNED? here"));
      EXPECT_TRUE(run.anyRowContains(U"Messages exported : 3 in ?[?1049hALT"));
      EXPECT_TRUE(run.anyRowContains(U"?2J bell ? tab ? bs ? del ? end"));
      EXPECT_TRUE(run.anyRowContains(U" 06:00 Mail run ?]0;PWNED?"));
    }
    EXPECT_EQ(sent[0], sent[1]);
  }
}

// What a run on a terminal writes to standard error comes only once it has
// given the terminal back. With standard error on a pipe of its own that is
// held full, the program's first write there waits: by then the terminal
// has its modes back and shows the whole last picture. With standard error
// on the terminal too, the lines follow the painter's last sequence and
// start where that picture left the cursor, on a row below all it drew,
// leaving every row above as it was. So for a failure and for a run that
// only warns.
TEST(ProgramOnATerminal, StandardErrorIsWrittenOnlyOnceTheTerminalIsGivenBack) {
  struct Case {
    const char* name;
    std::string log;
    bool readOnlyBulletin;
    int status;
    std::string diagnostics;  // <dir> stands for the directory of the run
  };
  const std::string dated = todayInLog() + " 06:00 Mail run\r\n";
  const Case cases[] = {
      {"a read-only bulletin", dated + "Messages exported : 3 in GENERAL\r\n", true, 75,
       "quorvex: BULLETIN.TXT (QUORVEX.CFG line 7, <dir>/BULLETIN.TXT): Path/File access error "
       "(Permission denied)\n"},
      {"an export line without IN", dated + "Messages exported : 3 GENERAL\r\n", false, 0,
       "quorvex: warning: MAIL.LOG line 2: export line not counted: no IN after the count\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The screen of the run with standard error apart, and where it left the cursor.
    std::vector<std::u32string> picture;
    std::pair<int, int> pictureCursor;
    for (const bool errorOnTerminal : {false, true}) {
      SCOPED_TRACE(errorOnTerminal ? "standard error on the terminal" : "standard error apart");
      Board board;
      board.dir.write("MAIL.LOG", c.log);
      const std::string oldBulletin = "Last week's bulletin\r\n";
      if (c.readOnlyBulletin) {
        board.dir.write("BULLETIN.TXT", oldBulletin);
        ASSERT_EQ(chmod((board.dir.path() / "BULLETIN.TXT").c_str(), 0444), 0);
      }
      std::string diagnostics = c.diagnostics;
      if (const std::size_t at = diagnostics.find("<dir>"); at != std::string::npos) {
        diagnostics.replace(at, 5, std::filesystem::canonical(board.dir.path()).string());
      }
      PtyRun run;
      run.show("$ quorvex\r\n");
      PtyCommand command = board.quorvex();
      command.errorCaptured = !errorOnTerminal;
      command.errorHeld = !errorOnTerminal;
      run.start(command);
      if (!errorOnTerminal) {
        // Drawing begins once the keyboard is raw.
        ASSERT_TRUE(run.pumpUntil([&] { return !run.output.empty(); }));
        EXPECT_TRUE(run.pumpUntil([&] { return sameModes(run.modesNow(), run.startModes); }))
            << "the keyboard was still raw when standard error was written";
        // The painter's last sequence puts the attributes back.
        EXPECT_TRUE(run.pumpUntil([&] { return run.output.ends_with("\x1b[0m"); }))
            << "standard error was written before the last picture";
        run.releaseError();
      }
      const int status = run.wait(30000);
      ASSERT_FALSE(run.timedOut());
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), c.status);
      EXPECT_TRUE(sameModes(run.modesNow(), run.startModes));
      if (c.readOnlyBulletin) {
        EXPECT_EQ(board.dir.read("BULLETIN.TXT"), oldBulletin);
        EXPECT_TRUE(run.anyRowContains(U"Path/File access error in module QUORVEX  at address "));
      }
      if (!errorOnTerminal) {
        EXPECT_EQ(run.errorOutput, diagnostics);
        EXPECT_EQ(run.output.find("quorvex: "), std::string::npos);
        EXPECT_EQ(takeApart(run.output, false).fault, "");
        for (int row = 1; row <= run.rows(); ++row) picture.push_back(trimmed(run.rowText(row)));
        pictureCursor = run.cursor();
        if (c.readOnlyBulletin) {
          // The report line, an empty row, the closing line, then the cursor.
          EXPECT_TRUE(run.rowContains(pictureCursor.first - 1, U"Hit any key to return to system"));
          EXPECT_TRUE(
              run.rowContains(pictureCursor.first - 3, U"Path/File access error in module"));
        }
      } else {
        // The terminal makes each line feed CR LF.
        std::string shown;
        for (const char byte : diagnostics)
          shown += byte == '\n' ? std::string("\r\n") : std::string(1, byte);
        EXPECT_TRUE(run.output.ends_with("\x1b[0m" + shown))
            << "not after the painter's last sequence: "
            << run.output.substr(run.output.size() - std::min<std::size_t>(run.output.size(), 200));
        EXPECT_EQ(takeApart(splitDiagnostics(run.output).picture, false).fault, "");
        ASSERT_EQ(picture.size(), static_cast<std::size_t>(run.rows()));
        const auto lastDrawn = std::find_if(picture.rbegin(), picture.rend(),
                                            [](const std::u32string& row) { return !row.empty(); });
        EXPECT_LT(picture.rend() - lastDrawn, pictureCursor.first) << "the cursor is not below it";
        EXPECT_EQ(pictureCursor.second, 1);
        ASSERT_LT(pictureCursor.first, run.rows()) << "no room below the picture";
        for (int row = 1; row < pictureCursor.first; ++row) {
          EXPECT_EQ(trimmed(run.rowText(row)), picture[static_cast<std::size_t>(row - 1)])
              << "row " << row;
        }
        EXPECT_TRUE(run.rowText(pictureCursor.first).starts_with(wide(diagnostics.substr(0, 30))))
            << "not where the picture left the cursor";
      }
      expectDrawingStateGivenBack(run);
    }
  }
}

}  // namespace
}  // namespace quorvex::testing
