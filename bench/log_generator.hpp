// A deterministic generator of mail-program activity logs for the
// benchmarks. A log is a series of mail runs that each open and close with
// a dated line ("MM-DD-YY HH:MM ..."), with export lines for a varying
// subset of the areas and skewed counts (a few busy areas, a long tail),
// some of them in mixed case, and several lines of other activity
// (polling, tossing, scanning, packing) around every export line. The
// varied shape adds the blanks and letter case of other programs' logs.
// Lines end in CR LF. The same options and seed always give the same bytes.
//
// The same board can be written as another tosser's log (hpt, sbbsecho,
// Squish, CrashMail II, ENiGMA): its mail runs then toss imports and
// duplicates as well, and each format writes the lines its tosser writes
// for them. With a number of runs given, the runs and their counts depend
// on the options and the seed alone, so that every format, the native one
// among them, writes the same runs (the native log's export lines from the
// same export counts).
#pragma once

#include <cstdint>
#include <string>

namespace quorvex::bench {

struct CivilDate {
  int year = 2000;
  int month = 1;
  int day = 1;
};

// Converts between dates and days since 1 January 1970 (proleptic
// Gregorian calendar).
std::int64_t daysFromCivil(const CivilDate& date);
CivilDate civilFromDays(std::int64_t days);
// The host's local date.
CivilDate localToday();
// Parses "MM-DD-YY", "MM-DD-YYYY" or "YYYY-MM-DD"; false when the string is
// none of them or names no real date. Two-digit years fall in 2000 to 2099.
bool parseDate(const std::string& text, CivilDate& date);

inline constexpr int maxAreas = 1000;

enum class TosserFormat { native, hpt, sbbsecho, squish, crashmail, enigma };
// "native", "hpt", ...; false for a name of no format.
bool tosserFormatNamed(const std::string& name, TosserFormat& format);

struct LogOptions {
  // The log ends with the mail run that reaches this many bytes.
  std::uint64_t size = 1u << 20;
  // Areas of the board, 1 to 1000; the busiest come first.
  int areas = 100;
  std::uint64_t seed = 1;
  // The date of the last mail run.
  CivilDate end = {};
  // The dated lines cover this many consecutive days ending on `end`; the
  // runs are spread evenly over them by their position in the log.
  int spanDays = 30;
  // When above 0, every dated line lies at least olderThan - 1 days before
  // `end`: a window of olderThan days ending on `end` opens on none of them.
  int olderThan = 0;
  // Lines varied as other mail programs and hand edits vary them: about a
  // quarter of the export lines get leading, doubled or trailing blanks and
  // lower- or mixed-case names and words, and the other lines include
  // "Messages imported : N in NAME" and other lines about exported and
  // imported messages.
  bool variedShape = false;
  // A log of short lines, about 35 bytes each with the line end: connects,
  // packets, tossing, "Messages imported" and "Netmail exported" lines
  // among the export lines, which come in mixed case and spacing.
  bool shortShape = false;
  // The log's format. Any other than native writes runs of tossed and
  // scanned mail, as does native when `runs` is above 0.
  TosserFormat format = TosserFormat::native;
  // When above 0, the log holds this many mail runs, spread evenly over
  // the span whatever their size; `size` is not used.
  int runs = 0;
};

// A summary of what was written, for the reports of the tools that use the
// generator.
struct LogSummary {
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  std::uint64_t datedLines = 0;
  std::uint64_t exportLines = 0;
  std::uint64_t messages = 0;
  CivilDate first = {};
  CivilDate last = {};
};

// Writes the log to the file descriptor through a large buffer. Returns
// false, with errno set, when a write fails.
bool writeLog(const LogOptions& options, int fd, LogSummary& summary);

// The name of area `index` (0-based; 0 is the busiest), as the board knows
// it: upper case, mostly up to 8 characters, a few longer.
std::string areaName(int index);

}  // namespace quorvex::bench
