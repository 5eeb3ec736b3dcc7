// Activity logs that no mail program writes, for the whole-program tests on
// a terminal and with the output redirected: random bytes, lines at and
// past the 32767-character limit of a string (which are cut to it), lines
// ended by a line feed alone, and lines full of terminal control sequences.
// Each comes with the exit status that its run must end with.
#pragma once

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace quorvex::testing {

// Today's date as a log writes it, MM-DD-YY, so that a line opens the window.
inline std::string todayInLog() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%m-%d-%y", &local);
  return date;
}

// Control codes of every kind a terminal acts on, each line starting with a
// word so that no line is taken as dated. The ^Z ends the data, so what
// follows it is never read.
inline std::string escapeLog() {
  std::string log;
  // This line comes first, since its form feed clears the window and its ^K
  // homes the cursor.
  log +=
      "Hostility misc \x1b"
      "c\x1b#8\x1b(0qqq\x0e\x0f\x7f\x08\x0b\x0c\x1c\x1d\x1e\x1f\t|\n\r|\r\n";
  log +=
      "Hostility CSI \x1b[2J\x1b[H\x1b[31;1mRED\x1b[0m\x1b[?25l\x1b[?1049h\x1b[5;10r\x1b[?1h\r\n";
  log += "Hostility OSC \x1b]0;Owned\x07\x1b]2;Hacked\x1b\\\x1b]52;c;cm0gLXJmIC8=\x07\r\n";
  log += "Hostility DCS \x1bP$q m\x1b\\\x1bPtmux;\x1b\x1b]2;x\x07\x1b\\\r\n";
  log += "Hostility paste \x1b[?2004h\x1b[200~rm -rf /\r\x1b[201~\r\n";
  log += "Hostility NUL N";
  log += '\0';
  log += "U";
  log += '\0';
  log += "L\r\n";
  log += "Hostility bells \x07\x07 rung\r\n";
  std::string c1 = "Hostility C1 ";
  for (int code = 0x80; code <= 0x9f; ++code) c1 += static_cast<char>(code);
  c1 +=
      "\x9b"
      "2J\x9d"
      "0;C1 title\x9c\x90q\x9c";
  log += c1 + "\r\n";
  log += "Messages exported : 3 in \x1b]2;AREA\x07\r\n";
  // A byte 26 with more after it is a character of its line; the end mark
  // (bytes 26, 13 and 10 to the end) is not.
  log += "Hostility end\r\n\x1a";
  log +=
      "\x1b]2;AFTER\x07"
      "AFTER the byte 26\r\n\x1a\r\n\x1a";
  return log;
}

// Today's date with control codes for separators. A line that starts with
// it is dated today, and its first 8 characters become the window's first
// and last date strings, shown in the status header.
inline std::string dateWithControls() {
  std::string date = todayInLog();
  date[2] = '\x1b';
  date[5] = static_cast<char>(0x9b);
  return date;
}

inline std::string datedControlLog() {
  return dateWithControls() +
         " 06:00 \x1b]2;Dated\x07 run\r\nMessages exported : 5 in GENERAL\r\n" +
         "After the dated line\r\n";
}

// Counts the bell bytes (7) before the ^Z: each one that is read rings the
// bell.
inline int bellsIn(const std::string& log) {
  int bells = 0;
  for (char c : log.substr(0, log.find('\x1a'))) bells += c == '\x07' ? 1 : 0;
  return bells;
}

// 64 KiB of random bytes (a fixed seed) after a line that opens the window,
// so that every line of them is shown.
inline std::string randomLog() {
  std::mt19937 generator(1993);
  std::string log = todayInLog() + " 00:00 Random bytes follow\r\n";
  for (int i = 0; i < 64 * 1024; ++i) {
    char byte = static_cast<char>(generator() & 0xff);
    if (byte == '\x1a') byte = '\x1b';  // a ^Z would end the data early
    log += byte;
  }
  return log;
}

// Lines of random bytes (a fixed seed), each after a word that keeps it from
// being taken as dated; every eighth is an export line for an area with a
// random name. The run gets through to its bulletins.
inline std::string randomLinesLog() {
  std::mt19937 generator(2026);
  auto randomByte = [&generator] {
    char byte = static_cast<char>(generator() & 0xff);
    return byte == '\r' || byte == '\n' || byte == '\x1a' ? '\x1b' : byte;
  };
  std::string log;
  for (int line = 1; line <= 200; ++line) {
    if (line % 8 == 0) {
      log += "Messages exported : " + std::to_string(generator() % 1000) + " in ";
      for (std::uint_fast32_t i = 0, length = 1 + generator() % 8; i < length; ++i) {
        const char byte = randomByte();
        log += byte == ' ' || byte == '\0' ? '_' : byte;
      }
    } else {
      log += "Randomly ";
      for (std::uint_fast32_t i = 0, length = generator() % 160; i < length; ++i)
        log += randomByte();
    }
    log += "\r\n";
  }
  return log;
}

// The first line of the random bytes, up to its first line end or NUL. It
// reaches a redirected stream unchanged.
inline std::string firstRandomPiece() {
  const std::string log = randomLog();
  const std::size_t start = log.find('\n') + 1;
  return log.substr(start, log.find_first_of(std::string("\r\n\0", 3), start) - start);
}

inline std::string lineFeedLog(int lines) {
  std::string log;
  for (int i = 1; i <= lines; ++i) log += "Solitary line feed " + std::to_string(i) + "\n";
  return log;
}

inline std::string longLineLog(std::size_t length) {
  return "Before\r\n" + std::string(length, 'A') + "\r\nAfter\r\n";
}

struct HostileLog {
  std::string name;
  std::string bytes;
  int status;  // the exit status; -1: either 0 or that of a reported failure
  // Byte strings that the redirected output must contain unchanged.
  std::vector<std::string> streamHolds;
};

inline std::vector<HostileLog> hostileLogs() {
  const std::string limit(32767, 'A');
  return {
      {"random bytes", randomLog(), -1, {firstRandomPiece()}},
      {"lines of random bytes", randomLinesLog(), 0, {}},
      {"a line of 32767 characters", longLineLog(32767), 0, {"\r\n" + limit + "\r\nAfter\r\n"}},
      // Longer lines are cut to the limit.
      {"a line of 32768 characters", longLineLog(32768), 0, {"\r\n" + limit + "\r\nAfter\r\n"}},
      {"a line of 200000 characters", longLineLog(200000), 0, {"\r\n" + limit + "\r\nAfter\r\n"}},
      {"line feeds alone, short",
       lineFeedLog(40),
       0,
       {"Solitary line feed 1\r\nSolitary line feed 2\r\n"}},
      {"line feeds alone, many",
       lineFeedLog(2000),
       0,
       {"Solitary line feed 1999\r\nSolitary line feed 2000\r\n"}},
      {"a dated line with controls in its date",
       datedControlLog(),
       0,
       {"Start -=> " + dateWithControls(), "\x1b]2;Dated\x07 run\r\n"}},
      {"escape sequences",
       escapeLog(),
       0,
       {"\x1b]0;Owned\x07\x1b]2;Hacked\x1b\\\x1b]52;c;cm0gLXJmIC8=\x07\r\n"
        "Hostility DCS \x1bP$q m\x1b\\",
        "\x9b"
        "2J\x9d"
        "0;C1 title\x9c",
        "Hostility NUL NUL\r\n", "\x07\x07 rung\r\n"}},
  };
}

}  // namespace quorvex::testing
