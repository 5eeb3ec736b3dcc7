// Benchmark of the console's echo of log lines: a million lines (by
// default), each printed with a line end and followed by a key poll, as the
// log scan does. It runs once with standard output on a pseudo-terminal
// whose master side this program drains (answering the cursor position
// request like a terminal), and once with standard output on /dev/null;
// standard input is the pseudo-terminal in both runs. Prints the echo time
// of each run (the best of --runs) and their ratio.
//
//   console_echo [--lines N] [--runs N]
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_console.hpp"

namespace {

// Lines like those of a mail program's activity log, 30 to 80 characters.
std::vector<std::string> logLines(long count) {
  static const char* const words[] = {"Scanning", "area",   "GENERAL", "Tossing", "packet",
                                      "Polling",  "node",   "1:234/5", "bundle",  "messages",
                                      "exported", "SYSOPS", "FILES",   "done",    "queued"};
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  unsigned state = 12345;
  for (long i = 0; i < count; ++i) {
    std::string line = "04-07-93 23:" + std::to_string(10 + i % 50) + " ";
    const std::size_t length = 30 + (state >> 8) % 50;
    while (line.size() < length) {
      state = state * 1103515245u + 12345u;
      line += words[(state >> 16) % (sizeof words / sizeof words[0])];
      line += ' ';
    }
    line.resize(length);
    lines.push_back(std::move(line));
  }
  return lines;
}

// The child: echoes the lines through the host console and reports the
// seconds taken.
[[noreturn]] void echo(const std::vector<std::string>& lines, int reportFd) {
  const auto start = std::chrono::steady_clock::now();
  {
    quorvex::HostConsole host;
    quorvex::Console& console = host.console();
    console.clearScreen();
    for (const std::string& line : lines) {
      console.printText(line, quorvex::PrintEnding::lineEnd);
      if (!console.pollKey().empty()) break;
    }
    console.finish();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.6f\n", seconds);
  [[maybe_unused]] ssize_t written = write(reportFd, text, static_cast<std::size_t>(n));
  _exit(0);
}

// One run; returns the echo time in seconds (negative on failure).
double run(const std::vector<std::string>& lines, bool toTerminal) {
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    if (toTerminal) {
      dup2(slave, 1);
    } else {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    }
    close(master);
    close(report[0]);
    echo(lines, report[1]);
  }
  close(slave);
  close(report[1]);
  // Drain the terminal like a fast terminal emulator would, answering the
  // cursor position request.
  std::string tail;
  char buffer[1 << 16];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 50) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // the child closed the terminal
      tail.append(buffer, static_cast<std::size_t>(std::min<ssize_t>(n, 8)));
      if (std::string_view(buffer, static_cast<std::size_t>(n)).find("\x1b[6n") !=
              std::string_view::npos ||
          tail.find("\x1b[6n") != std::string::npos) {
        [[maybe_unused]] ssize_t w = write(master, "\x1b[1;1R", 6);
        tail.clear();
      }
      if (tail.size() > 8) tail.erase(0, tail.size() - 4);
      continue;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      close(master);
      master = -1;
      break;
    }
  }
  if (master >= 0) {
    close(master);
    waitpid(child, nullptr, 0);
  }
  char text[64] = {};
  const ssize_t n = read(report[0], text, sizeof text - 1);
  close(report[0]);
  return n > 0 ? std::atof(text) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  long count = 1000000;
  int runs = 9;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--lines") == 0) count = std::atol(argv[i + 1]);
    if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
  }
  const std::vector<std::string> lines = logLines(count);
  double best[2] = {1e300, 1e300};
  for (int r = 0; r < runs; ++r) {
    for (int terminal = 0; terminal < 2; ++terminal) {
      const double seconds = run(lines, terminal == 1);
      if (seconds < 0) {
        std::fprintf(stderr, "console_echo: run failed\n");
        return 1;
      }
      best[terminal] = std::min(best[terminal], seconds);
    }
  }
  std::printf("lines %ld, best of %d runs\n", count, runs);
  std::printf("stdout /dev/null: %.3f s\n", best[0]);
  std::printf("stdout terminal:  %.3f s\n", best[1]);
  std::printf("ratio terminal / null: %.2f\n", best[1] / best[0]);
  return 0;
}
