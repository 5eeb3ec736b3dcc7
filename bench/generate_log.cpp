// generate_log: writes a realistic, deterministic activity log for the
// benchmarks (see log_generator.hpp for what it holds) to a file or to
// standard output, and a one-line summary to standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log_generator.hpp"

namespace {

using quorvex::bench::CivilDate;

// Turns the command line into a LogOptions, opens the output and hands both to writeLog, then
// reports the LogSummary that comes back. The arguments are parsed and checked before the output
// file is opened, so a mistyped option leaves an existing file untouched. Bad usage ends the
// program at once with status 2 through usageFailure, while a failed open, write or close gives
// status 1 with the system's reason.
constexpr const char* usageText =
    "Usage: generate_log [options]\n"
    "  --size N[K|M|G]   stop after the mail run that reaches N bytes (default 1M)\n"
    "  --areas N         message areas of the board, 1 to 1000 (default 100)\n"
    "  --seed N          seed of the contents (default 1)\n"
    "  --end DATE        date of the last mail run, MM-DD-YY, MM-DD-YYYY or\n"
    "                    YYYY-MM-DD (default today)\n"
    "  --span DAYS       the dated lines cover this many days (default 30)\n"
    "  --older-than D    every dated line lies D - 1 days or more before the end\n"
    "                    date, so that a window of D days opens on none\n"
    "  --shape SHAPE     common (default): the lines as one mail program writes\n"
    "                    them; varied: about a quarter of the export lines with\n"
    "                    the blanks and letter case of other programs' logs, and\n"
    "                    lines of imported messages among the others; short:\n"
    "                    lines of about 35 bytes (connects, packets, tossing,\n"
    "                    imported and netmail lines among export lines of mixed\n"
    "                    case and spacing)\n"
    "  --format NAME     native (default), hpt, sbbsecho, squish, crashmail or\n"
    "                    enigma: the board's mail runs as that tosser logs them,\n"
    "                    with imports and duplicates (native: export lines only)\n"
    "  --runs N          N mail runs spread over the span, whatever their size\n"
    "                    (instead of --size): every format writes the same runs\n"
    "  --output FILE     write there instead of standard output\n";

// Exits here instead of returning, so the parsers that call it need no error result of their own.
[[noreturn]] void usageFailure(const std::string& why) {
  std::fprintf(stderr, "generate_log: %s\n%s", why.c_str(), usageText);
  std::exit(2);
}

// Reads a decimal number and an optional unit letter: for 64K the number stops at the K, the scale
// becomes 1024 and the result is 65536.
std::uint64_t sizeValue(const std::string& text) {
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  // strtoull reports overflow through errno, hence the reset above; end still at the start means
  // that no digit was read.
  if (errno != 0 || end == text.c_str()) usageFailure("bad size: " + text);
  std::uint64_t scale = 1;
  const std::string unit(end);
  if (unit == "K" || unit == "k") {
    scale = 1u << 10;
  } else if (unit == "M" || unit == "m") {
    scale = 1u << 20;
  } else if (unit == "G" || unit == "g") {
    scale = 1u << 30;
  } else if (!unit.empty()) {
    // The rest must be exactly one known letter, so 1MB is refused.
    usageFailure("bad size: " + text);
  }
  return value * scale;
}

// Both bounds are inclusive. The text must be a number to its last character: unlike a size, 30K
// is refused.
int wholeValue(const std::string& text, int low, int high, const char* what) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The range is tested while the value is still a long, so the cast to int below cannot cut it.
  if (errno != 0 || end == text.c_str() || *end != '\0' || value < low || value > high) {
    usageFailure(std::string("bad ") + what + ": " + text);
  }
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  quorvex::bench::LogOptions options;
  // Set before the loop so that --end replaces it; without --end the dates move with the day the
  // program is run.
  options.end = quorvex::bench::localToday();
  std::string outputPath;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--help") {
      std::fputs(usageText, stdout);
      return 0;
    }
    // Every option but --help takes a value, so one test here keeps the ++i below inside argv.
    if (i + 1 >= argc) usageFailure("missing value after " + option);
    const std::string value = argv[++i];
    if (option == "--size") {
      options.size = sizeValue(value);
    } else if (option == "--areas") {
      options.areas = wholeValue(value, 1, quorvex::bench::maxAreas, "number of areas");
    } else if (option == "--seed") {
      // Goes through the size parser, so a unit letter works here too: 2K is seed 2048.
      options.seed = sizeValue(value);
    } else if (option == "--end") {
      if (!quorvex::bench::parseDate(value, options.end)) usageFailure("bad date: " + value);
    } else if (option == "--span") {
      options.spanDays = wholeValue(value, 1, 36500, "span");
    } else if (option == "--older-than") {
      options.olderThan = wholeValue(value, 1, 36500, "window");
    } else if (option == "--shape") {
      if (value != "common" && value != "varied" && value != "short") {
        usageFailure("bad shape: " + value);
      }
      // Both flags are set from the same value, so a later --shape replaces an earlier one and
      // common clears both.
      options.variedShape = value == "varied";
      options.shortShape = value == "short";
    } else if (option == "--format") {
      if (!quorvex::bench::tosserFormatNamed(value, options.format)) {
        usageFailure("bad format: " + value);
      }
    } else if (option == "--runs") {
      options.runs = wholeValue(value, 1, 100000000, "number of runs");
    } else if (option == "--output") {
      outputPath = value;
    } else {
      usageFailure("unknown option " + option);
    }
  }

  int fd = STDOUT_FILENO;
  if (!outputPath.empty()) {
    fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
      std::fprintf(stderr, "generate_log: %s: %s\n", outputPath.c_str(), std::strerror(errno));
      return 1;
    }
  }
  quorvex::bench::LogSummary summary;
  // The close runs after a successful write and its failure counts too, since a file system may
  // report a lost write that late. Standard output stays open.
  if (!quorvex::bench::writeLog(options, fd, summary) ||
      (fd != STDOUT_FILENO && ::close(fd) != 0)) {
    std::fprintf(stderr, "generate_log: write failed: %s\n", std::strerror(errno));
    return 1;
  }
  // The casts make the arguments match %llu whatever integer type the counters have.
  std::fprintf(stderr,
               "generate_log: %llu bytes, %llu lines, %llu dated, %llu export lines, %llu "
               "messages, %02d-%02d-%04d to %02d-%02d-%04d\n",
               static_cast<unsigned long long>(summary.bytes),
               static_cast<unsigned long long>(summary.lines),
               static_cast<unsigned long long>(summary.datedLines),
               static_cast<unsigned long long>(summary.exportLines),
               static_cast<unsigned long long>(summary.messages), summary.first.month,
               summary.first.day, summary.first.year, summary.last.month, summary.last.day,
               summary.last.year);
  return 0;
}
