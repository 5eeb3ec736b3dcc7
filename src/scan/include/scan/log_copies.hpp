// The files of a log: the log itself and its rotated copies, as logrotate
// and savelog leave them beside it in its directory: NAME.K (K an integer;
// a larger K is older) and NAME-YYYYMMDD or NAME-YYYYMMDDHH (an earlier
// date is older), each plain or with the ending of a compression
// (compressions.hpp), whether that compression is supported or not. The files are
// chosen, opened and held open here, and read in the order their lines
// were written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "basic/single_real.hpp"
#include "basic/warnings.hpp"
#include "disk/compressions.hpp"
#include "disk/line_files.hpp"
#include "scan/log_format.hpp"
#include "screen/console.hpp"

namespace quorvex {

struct LogCopy {
  std::string entry;                         // the copy's name in the log's directory
  const Compression* compression = nullptr;  // none for a plain copy
  bool dated = false;                        // named by a date, not a number
  std::uint64_t rank = 0;                    // K, or the date as YYYYMMDDHH
  friend bool operator==(const LogCopy&, const LogCopy&) = default;
};

// The copies of the log whose entry is logEntry among a directory's
// entries: the numbered ones newest first, then the dated ones newest
// first (only their lines show which of the two forms is newer).
// With numberedBeforeEnding, NAME.K.EXT beside NAME.EXT is a numbered copy
// too (a tosser's own rotation).
std::vector<LogCopy> rotatedCopiesOf(std::string_view logEntry,
                                     const std::vector<std::string>& entries,
                                     bool numberedBeforeEnding = false);

// A file that the scan reads as a part of the log.
struct LogFile {
  // The log's path as written in the configuration; for a copy, the
  // directory of that path followed by the copy's name, with the log's
  // configuration line.
  ConfiguredPath path;
  const Compression* compression = nullptr;  // decompressed with it; none for a plain file
  bool live = true;                          // the log itself
  // Its last line may still be being written: the log itself, and the
  // newest copy (which logrotate may have renamed while it was written).
  bool mayBeWritten = true;
  bool missing = false;  // the log itself was not there: read as empty
  int number = 0;        // file number held open since the choice; 0: the scan opens it
  // The day number and the date string of its first dated line, when the
  // choice read it.
  std::optional<std::int32_t> firstDay{};
  Text firstDateText{};
  // The start of that line, which distinguishes two files that begin on the
  // same day (a log rotated more than once a day) from a file and its
  // backup.
  Text firstDatedLine{};
  // The file's identity on disk when it was listed and closed again, so
  // that the file opened later under its name can be checked to be it.
  std::optional<FileIdentity> identity{};
};

// The entries in the log's directory whose names mark them as its copies,
// whether they can be read or not, as paths in the form of the scan's
// files.
struct LogCopiesFound {
  ConfiguredPath logPath;
  std::string logEntry;    // the log's name in its directory
  bool logListed = false;  // the log itself was among the entries
  std::vector<LogCopy> copies;
  std::vector<ConfiguredPath> paths;
};

LogCopiesFound findLogCopies(const ConfiguredPath& logPath, FileTable& files,
                             bool numberedBeforeEnding = false);

// The format that reads the log's lines. When an option names it, it is
// there from the start; otherwise the choice of the files sets it from the
// first lines of the first file of the log that has any, read as the choice
// reads the file anyway, so that no file of the log is read twice.
struct FormatOfLog {
  std::unique_ptr<LogFormat> format;
  // Called once, with at most linesToChoose lines (none when no file of
  // the log has a line), while format is none.
  std::function<std::unique_ptr<LogFormat>(std::span<const std::string_view> firstLines)> choose;
  std::size_t linesToChoose = 0;
};

// Why a copy and its older ones are left out when the run holds as many
// files open as it can.
inline constexpr std::string_view tooManyCopiesToHold = "more copies than the run can hold open";

// The files the scan reads for the log, oldest first and the log itself
// last. With readRotatedCopies each is opened here (the log first, then its
// directory listed) and held open to the end of its scan, so that a
// rotation meanwhile changes nothing; without, the scan opens the log. The
// copies are wanted when readRotatedCopies and the log's first dated line
// is inside the window of days (or it has none); they are put in order by
// their first dated lines and taken from the newest backwards, up to the
// first one whose first dated line is older than the window. Left out with
// a warning: a copy not older than the next newer one taken (a backup); an
// entry that is not a readable file; a copy in an unsupported compression,
// or a damaged one, which stops the taking (its older copies are left out
// with it). A warning is also given when the log itself is missing while
// copies are there (it is read as empty), and when all the copies begin
// inside the window. When the directory
// changes between its listing and the opening of the files (a rotation:
// an entry listed is gone, one file is found under two names, or a copy
// begins with the first dated line of a newer file taken), the choice is
// made again from a new listing, a few times at most. The first dated line
// of each file is read as format reads the log's lines, and the copies
// are those its tosser names (LogFormat::numbersCopiesBeforeEnding). A
// format still to be chosen is chosen here, and the log itself is then
// held open without readRotatedCopies too.
std::vector<LogFile> chooseLogFiles(const ConfiguredPath& logPath, Single days,
                                    bool readRotatedCopies, FileTable& files, Console& console,
                                    Warnings& warnings, FormatOfLog& format);

// The files of the log over every day, oldest first, chosen and warned of
// as chooseLogFiles chooses them with readRotatedCopies over a window that
// takes every copy, but each closed again once read up to its first dated
// line, with its identity kept: there is no bound on their number, and
// openListedLogFile opens each in turn.
std::vector<LogFile> listEveryLogFile(const ConfiguredPath& logPath, FileTable& files,
                                      Console& console, Warnings& warnings, FormatOfLog& format);

// Opens a file that listEveryLogFile listed as openLogFile opens one, and
// returns its file number; returns 0, with nothing held, when the entry is
// gone or is another file now (the log was rotated since the listing).
int openListedLogFile(const LogFile& file, FileTable& files);

// Opens a log file that the choice did not open, under a free file number
// that it returns, and sets it up as chooseLogFiles sets up the files it
// holds. It is another program's file, so a line too long for a string is
// cut rather than ending the run, and a stray byte 26 is a character; a
// compressed copy is decompressed and reports its damage rather than
// ending the run.
int openLogFile(const LogFile& file, FileTable& files);

// The largest age in days of a dated line inside a window of days (the
// window's first day is today less it).
std::int64_t oldestAgeInside(Single days);

}  // namespace quorvex
