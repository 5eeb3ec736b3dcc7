// Recognising a log's rotated copies among the entries of its directory,
// and choosing, opening and holding the files a scan reads.
#include "scan/log_copies.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "basic/number_text.hpp"
#include "basic/text_ops.hpp"
#include "disk/full_file_name.hpp"
#include "log_scan_steps.hpp"
#include "scan/day_number.hpp"

namespace quorvex {
namespace {

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The rank of a copy among those of its naming form, from the part of its
// name after the log's (with the compression's ending removed).
bool rankCopy(std::string_view suffix, LogCopy& copy) {
  if (suffix.size() >= 2 && suffix.size() <= 19 && suffix.front() == '.' &&
      allDigits(suffix.substr(1))) {
    copy.rank = std::stoull(std::string(suffix.substr(1)));
    return true;
  }
  if ((suffix.size() != 9 && suffix.size() != 11) || suffix.front() != '-' ||
      !allDigits(suffix.substr(1))) {
    return false;
  }
  const std::uint64_t date = std::stoull(std::string(suffix.substr(1, 8)));
  const std::uint64_t month = date / 100 % 100;
  const std::uint64_t day = date % 100;
  const std::uint64_t hour = suffix.size() == 11 ? std::stoull(std::string(suffix.substr(9))) : 0;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23) return false;
  copy.dated = true;
  copy.rank = date * 100 + hour;
  return true;
}

}  // namespace

std::vector<LogCopy> rotatedCopiesOf(std::string_view logEntry,
                                     const std::vector<std::string>& entries,
                                     bool numberedBeforeEnding) {
  std::vector<LogCopy> copies;
  const std::size_t dot = logEntry.rfind('.');
  const bool hasEnding = numberedBeforeEnding && dot != std::string_view::npos && dot > 0;
  const std::string_view base = hasEnding ? logEntry.substr(0, dot) : std::string_view();
  const std::string_view ending = hasEnding ? logEntry.substr(dot) : std::string_view();
  for (const std::string& entry : entries) {
    const std::string_view name(entry);
    if (hasEnding && name.size() > logEntry.size() + 1 && name.starts_with(base) &&
        name.ends_with(ending)) {
      // NAME.K.EXT: the part between is the ".K" of a numbered copy.
      LogCopy copy{entry, nullptr};
      const std::string_view between =
          name.substr(base.size(), name.size() - base.size() - ending.size());
      if (rankCopy(between, copy) && !copy.dated) {
        copies.push_back(std::move(copy));
        continue;
      }
    }
    if (entry.size() <= logEntry.size() || !std::string_view(entry).starts_with(logEntry)) {
      continue;
    }
    std::string_view suffix = std::string_view(entry).substr(logEntry.size());
    LogCopy copy{entry, compressionOfName(suffix)};
    if (copy.compression != nullptr) suffix.remove_suffix(copy.compression->ending.size());
    if (rankCopy(suffix, copy)) copies.push_back(std::move(copy));
  }
  std::sort(copies.begin(), copies.end(), [](const LogCopy& x, const LogCopy& y) {
    if (x.dated != y.dated) return !x.dated;
    if (x.rank != y.rank) return x.dated ? x.rank > y.rank : x.rank < y.rank;
    // A plain copy before a compressed one of the same name.
    return (x.compression != nullptr) < (y.compression != nullptr) ||
           (x.compression != nullptr && y.compression != nullptr &&
            x.compression->ending < y.compression->ending);
  });
  return copies;
}

std::int64_t oldestAgeInside(Single days) {
  std::int64_t age = static_cast<std::int64_t>(std::clamp<Single>(days, -1e6F, 1e7F));
  while (age > -1000000 && olderThanWindow(age, days)) --age;
  while (age < 10000000 && !olderThanWindow(age + 1, days)) ++age;
  return age;
}

namespace {

// The directory part of a path as it was written, its last separator (or
// the drive) included: empty for a bare name.
std::string_view directoryAsWritten(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
  return {};
}

void setAsLogFile(const LogFile& file, int fileNumber, FileTable& files) {
  files.cutLongLines(fileNumber);
  files.endMarkOnlyAtTheEnd(fileNumber);
  if (file.compression != nullptr) {
    files.readThrough(fileNumber, *file.compression);
    files.tellDamage(fileNumber);
  }
}

// Reads the start of the open file as the scan reads the log's lines:
// when the format is still to be chosen, its first lines choose it (a file
// without a line leaves it to the next); then, when firstDateWanted, up to
// its first dated line, for its day number and date string.
void readStart(LogFile& file, FileTable& files, std::string_view todayText,
               FormatOfLog& formatOfLog, bool firstDateWanted) {
  std::string_view rawLine;
  Text longLine;
  std::vector<std::string> firstLines;
  if (!formatOfLog.format) {
    while (firstLines.size() < formatOfLog.linesToChoose &&
           files.readLineView(file.number, rawLine, longLine)) {
      firstLines.emplace_back(rawLine);
    }
    if (firstLines.empty()) return;
    const std::vector<std::string_view> views(firstLines.begin(), firstLines.end());
    formatOfLog.format = formatOfLog.choose(views);
  }
  if (!firstDateWanted) return;
  LogFormat& format = *formatOfLog.format;
  // The format starts afresh, since one file's lines say nothing about
  // another's (an hpt session's date).
  format.startAgain();
  auto isFirstDated = [&](std::string_view raw) {
    const LogLine line = format.readLine(raw);
    if (line.kind == LogLineKind::plain || line.date.key <= 1) return false;
    const std::optional<std::int32_t> day = readableLineDayNumber(line.date.keyText, todayText);
    if (!day) return false;
    file.firstDay = day;
    file.firstDateText = line.date.dateText;
    file.firstDatedLine = leftPart(raw, 256);
    return true;
  };
  for (const std::string& line : firstLines) {
    if (isFirstDated(line)) return;
  }
  while (files.readLineView(file.number, rawLine, longLine)) {
    if (isFirstDated(rawLine)) return;
  }
}

// What the choice keeps in memory of the files it reads up to their first
// dated lines: at most keptBytesPerFile of each file's data, for at most
// filesKept files, so that memory stays small however many copies there
// are. A file beyond either limit is read again from its start by the scan.
constexpr std::size_t keptBytesPerFile = std::size_t{64} * 1024;
constexpr int filesKept = 32;
// File numbers left for the outputs while copies are held open.
constexpr int fileNumbersForOutputs = 16;

// A copy read up to its first dated line and held open, or the problem
// that keeps it from being read.
struct Candidate {
  LogFile file;
  std::string problem;      // empty when it can be read
  bool endsTaking = false;  // its older copies are left out with it
};

// One form of the copies' names, its copies in their order, each read
// when the choice needs to know where it belongs.
struct CopyForm {
  std::vector<LogCopy> copies;
  std::size_t next = 0;         // the first not read yet
  std::deque<Candidate> ahead;  // read, not taken yet
};

class Choice {
 public:
  Choice(const ConfiguredPath& logPath, Single days, FileTable& files, Console& console,
         Warnings& warnings, FormatOfLog& format, bool lastTry, bool hold = true)
      : format_(format),
        logPath_(logPath),
        lastTry_(lastTry),
        hold_(hold),
        days_(days),
        files_(files),
        warnings_(warnings),
        todayText_(console.currentDateText()),
        today_(todayDayNumber(todayText_)),
        prefix_(directoryAsWritten(logPath.path)) {}

  // Returns none, with every file closed again, when the directory changed
  // since it was listed (and this is not the last try).
  std::optional<std::vector<LogFile>> choose();

 private:
  FormatOfLog& format_;
  // An entry listed is gone, or a file was opened under a second name: the
  // directory changed since it was listed.
  bool changedSinceListed(const DiskStatus& refused, const LogFile& file) {
    if (lastTry_) return false;
    // A dangling link is there all the same.
    if (refused.error == DiskError::fileNotFound || refused.error == DiskError::pathNotFound) {
      return !files_.hasEntry(file.path);
    }
    if (file.number == 0) return false;
    const std::optional<FileIdentity> identity = files_.identityOf(file.number);
    if (!identity) return false;
    for (const FileIdentity& held : held_) {
      if (held == *identity) return true;
    }
    held_.push_back(*identity);
    return false;
  }
  bool olderThanTheWindow(std::int32_t day) const {
    return olderThanWindow(std::int64_t{today_} - day, days_);
  }
  // Opens a log file and sets it up to be read as one. For an entry that is
  // not a readable file, returns the refusal and holds nothing.
  DiskStatus open(LogFile& file);
  // Reads the open file up to its first dated line (or, without
  // firstDateWanted, the lines that choose the format) and sets it to be
  // read from its start again by the scan.
  void readHead(LogFile& file, bool firstDateWanted = true);
  Candidate candidateOf(const LogCopy& copy);
  // Returns the day by which the form's next copy is ordered: that of the
  // first copy from it on with a dated line (so that one without comes just
  // before the next older dated one of its form); none when no copy of the
  // form is left.
  std::optional<std::int64_t> nextDay(CopyForm& form);
  // A format still to be chosen is never one that numbers its own copies.
  bool numbersCopiesBeforeEnding() const {
    return format_.format && format_.format->numbersCopiesBeforeEnding();
  }
  void close(LogFile& file) {
    if (file.number != 0) files_.closeFile(file.number);
    file.number = 0;
  }
  // Without holding, a file read is closed again, its identity kept.
  void release(LogFile& file) {
    if (hold_ || file.number == 0) return;
    file.identity = files_.identityOf(file.number);
    close(file);
  }

  const ConfiguredPath& logPath_;
  const bool lastTry_;
  const bool hold_;                 // the files chosen are held open
  LogCopiesFound listing_;          // made once the log itself is open
  std::vector<FileIdentity> held_;  // of the files opened
  bool changed_ = false;            // since the listing
  const Single days_;
  FileTable& files_;
  Warnings& warnings_;
  const Text todayText_;
  const std::int32_t today_;
  const std::string prefix_;
  int filesKept_ = 0;
};

DiskStatus Choice::open(LogFile& file) {
  const int fileNumber = files_.freeFileNumber();
  if (const DiskStatus refused = files_.openInputIfReadable(file.path, fileNumber); !refused.ok()) {
    return refused;
  }
  file.number = fileNumber;
  setAsLogFile(file, fileNumber, files_);
  return {};
}

void Choice::readHead(LogFile& file, bool firstDateWanted) {
  if (!hold_) {
    readStart(file, files_, todayText_, format_, firstDateWanted);
    return;
  }
  files_.keepWhatIsRead(file.number, filesKept_ < filesKept ? keptBytesPerFile : 0);
  readStart(file, files_, todayText_, format_, firstDateWanted);
  if (!files_.damageOf(file.number).empty()) return;
  if (files_.readAgainFromStart(file.number)) ++filesKept_;
}

// A copy is no older than the newer file when its first dated line is of a
// later day, or of the same day and the same line (a backup, or the lines
// of a file taken already); of the same day and another line it is an
// earlier part of that day, the log rotated more than once a day.
bool notOlder(const LogFile& copy, const LogFile& newer) {
  return *copy.firstDay > *newer.firstDay ||
         (*copy.firstDay == *newer.firstDay && copy.firstDatedLine == newer.firstDatedLine);
}

std::string refusalText(const DiskStatus& refused) {
  switch (refused.error) {
    case DiskError::fileNotFound:
    case DiskError::pathNotFound:
      return "a dangling link, or gone";
    case DiskError::accessDenied:
      return "a directory, or a file it may not read";
    default:
      return "a FIFO, a socket or a device";
  }
}

Candidate Choice::candidateOf(const LogCopy& copy) {
  Candidate candidate;
  LogFile& file = candidate.file;
  file.path = ConfiguredPath(prefix_ + copy.entry, logPath_.configLine);
  file.compression = copy.compression;
  file.live = false;
  file.mayBeWritten = false;
  if (copy.compression != nullptr && copy.compression->decompressor == nullptr) {
    candidate.problem =
        "compressed as " + std::string(copy.compression->ending) + ", which is not read";
    candidate.endsTaking = true;
    return candidate;
  }
  if (hold_ && files_.freeFileNumber() > maxFileNumber - fileNumbersForOutputs) {
    candidate.problem = std::string(tooManyCopiesToHold);
    candidate.endsTaking = true;
    return candidate;
  }
  const DiskStatus refused = open(file);
  if (refused.ok()) readHead(file);
  if (changedSinceListed(refused, file)) {
    changed_ = true;
    close(file);
    candidate.endsTaking = true;
    return candidate;
  }
  if (!refused.ok()) {
    candidate.problem = "no file that can be read as a copy (" + refusalText(refused) + ")";
    return candidate;
  }
  if (const std::string& damage = files_.damageOf(file.number); !damage.empty()) {
    candidate.problem = damage;
    candidate.endsTaking = true;
    close(file);
  }
  release(file);
  return candidate;
}

std::optional<std::int64_t> Choice::nextDay(CopyForm& form) {
  for (const Candidate& candidate : form.ahead) {
    if (candidate.file.firstDay) return *candidate.file.firstDay;
  }
  while (form.next < form.copies.size()) {
    form.ahead.push_back(candidateOf(form.copies[form.next++]));
    if (form.ahead.back().file.firstDay) return *form.ahead.back().file.firstDay;
  }
  if (form.ahead.empty()) return std::nullopt;
  return INT64_MIN;
}

std::optional<std::vector<LogFile>> Choice::choose() {
  LogFile live{logPath_};
  const DiskStatus refused = open(live);
  // Listed once the log is open: a rotation since then shows the log under
  // a copy's name.
  listing_ = findLogCopies(logPath_, files_, numbersCopiesBeforeEnding());
  if (!refused.ok()) {
    if (refused.error == DiskError::fileNotFound && listing_.logListed && !lastTry_) {
      return std::nullopt;  // made again meanwhile
    }
    if (refused.error != DiskError::fileNotFound || listing_.copies.empty()) {
      // The run ends as the opening of the log does.
      const int fileNumber = files_.freeFileNumber();
      files_.openLineFile(live.path, fileNumber, FileMode::input);
      files_.closeFile(fileNumber);
      return std::nullopt;  // there after all
    }
    live.missing = true;
    warnings_.add(WarningKind::liveLogMissing, live.path.path, 0,
                  "not there: read as empty, after its rotated copies (rotated without create?)");
  }
  changedSinceListed({}, live);
  // Without copies the log is read by the scan alone, after its first
  // lines have chosen the format.
  if (!live.missing && !listing_.copies.empty()) {
    readHead(live);
  } else if (!live.missing && !format_.format) {
    readHead(live, false);
  }
  release(live);
  std::vector<LogFile> newestFirst{std::move(live)};
  if (newestFirst.front().firstDay && olderThanTheWindow(*newestFirst.front().firstDay)) {
    return newestFirst;
  }
  CopyForm forms[2];
  for (const LogCopy& copy : listing_.copies) forms[copy.dated ? 1 : 0].copies.push_back(copy);
  // The newest file taken with a dated line, and the oldest copy taken
  // with one (indices in newestFirst).
  std::optional<std::size_t> newer;
  if (newestFirst.front().firstDay) newer = 0;
  std::optional<std::size_t> oldestDated;
  bool everyCopyRead = false;
  for (;;) {
    const std::optional<std::int64_t> days[2] = {nextDay(forms[0]), nextDay(forms[1])};
    if (!days[0] && !days[1]) {
      everyCopyRead = true;
      break;
    }
    CopyForm& form = forms[!days[0] || (days[1] && *days[1] > *days[0]) ? 1 : 0];
    Candidate candidate = std::move(form.ahead.front());
    form.ahead.pop_front();
    LogFile& file = candidate.file;
    if (changed_) break;
    if (!candidate.problem.empty()) {
      warnings_.add(
          WarningKind::rotatedCopyNotRead, file.path.path, 0,
          candidate.problem +
              (candidate.endsTaking ? ": it and any older copies are left out" : ": left out"));
      if (candidate.endsTaking) break;
      continue;
    }
    if (file.firstDay && newer && notOlder(file, newestFirst[*newer])) {
      // A file compressed or copied since the listing holds the lines of
      // one taken already.
      if (!lastTry_) {
        changed_ = true;
        close(file);
        break;
      }
      warnings_.add(WarningKind::rotatedCopyNotRead, file.path.path, 0,
                    "its first dated line is not older than that of " +
                        newestFirst[*newer].path.path +
                        ": not read, as it is no rotated copy (a backup?)");
      close(file);
      continue;
    }
    if (newestFirst.size() == 1) file.mayBeWritten = true;
    newestFirst.push_back(std::move(file));
    if (!newestFirst.back().firstDay) continue;
    newer = oldestDated = newestFirst.size() - 1;
    if (olderThanTheWindow(*newestFirst.back().firstDay)) break;
  }
  for (CopyForm& form : forms) {
    for (Candidate& candidate : form.ahead) close(candidate.file);
  }
  // A rotation after the listing (a copy made by copytruncate while the
  // log was read) can push the oldest copy to a name not listed: every copy
  // read then misses it.
  if (everyCopyRead && !changed_ && !lastTry_ &&
      findLogCopies(logPath_, files_, numbersCopiesBeforeEnding()).copies != listing_.copies) {
    changed_ = true;
  }
  if (changed_) {
    for (LogFile& file : newestFirst) close(file);
    return std::nullopt;
  }
  if (everyCopyRead && oldestDated) {
    const LogFile& oldest = newestFirst[*oldestDated];
    warnings_.add(WarningKind::daysMissing, oldest.path.path, 0,
                  "the oldest copy of the log begins on " + oldest.firstDateText +
                      ", inside the window of " + std::string(trimBoth(singleText(days_))) +
                      " days: the days before it are in no file of the log");
  }
  return std::vector<LogFile>(newestFirst.rbegin(), newestFirst.rend());
}

}  // namespace

LogCopiesFound findLogCopies(const ConfiguredPath& logPath, FileTable& files,
                             bool numberedBeforeEnding) {
  LogCopiesFound found;
  found.logPath = logPath;
  const Text fullName = files.fullNameOf(logPath);
  if (namesNullDevice(fullName)) return found;
  const std::size_t separator = fullName.find_last_of("\\/");
  const std::string directory = fullName.substr(0, separator == 2 ? 3 : separator);
  const std::vector<std::string> entries = files.entriesOf(directory);
  // A log that is missing has the name as written.
  const std::string_view logPart = std::string_view(fullName).substr(separator + 1);
  const std::optional<std::string> listed = entryNamed(logPart, entries);
  found.logListed = listed.has_value();
  found.logEntry = listed.value_or(std::string(logPart));
  found.copies = rotatedCopiesOf(found.logEntry, entries, numberedBeforeEnding);
  const std::string prefix(directoryAsWritten(logPath.path));
  for (const LogCopy& copy : found.copies) {
    found.paths.emplace_back(prefix + copy.entry, logPath.configLine);
  }
  return found;
}

namespace {

// Chooses the files, again from a new listing while the directory changes
// under the choice, a few times at most.
std::vector<LogFile> chooseAgainWhileChanged(const ConfiguredPath& logPath, Single days,
                                             FileTable& files, Console& console, Warnings& warnings,
                                             FormatOfLog& format, bool hold) {
  constexpr int tries = 5;
  std::vector<LogFile> chosen;
  for (int attempt = 1; chosen.empty(); ++attempt) {
    const Warnings before = warnings;
    std::optional<std::vector<LogFile>> made =
        Choice(logPath, days, files, console, warnings, format, attempt >= tries, hold).choose();
    if (made) {
      chosen = std::move(*made);
    } else {
      warnings = before;
    }
  }
  return chosen;
}

}  // namespace

std::vector<LogFile> chooseLogFiles(const ConfiguredPath& logPath, Single days,
                                    bool readRotatedCopies, FileTable& files, Console& console,
                                    Warnings& warnings, FormatOfLog& format) {
  std::vector<LogFile> chosen;
  if (readRotatedCopies) {
    chosen = chooseAgainWhileChanged(logPath, days, files, console, warnings, format, true);
  } else {
    LogFile live{logPath};
    // A log that cannot be read is left to the scan, which fails on it.
    const int fileNumber = files.freeFileNumber();
    if (!format.format && files.openInputIfReadable(live.path, fileNumber).ok()) {
      live.number = fileNumber;
      setAsLogFile(live, fileNumber, files);
      files.keepWhatIsRead(fileNumber, keptBytesPerFile);
      readStart(live, files, console.currentDateText(), format, false);
      files.readAgainFromStart(fileNumber);
    }
    chosen.push_back(std::move(live));
  }
  if (!format.format) format.format = format.choose({});
  return chosen;
}

std::vector<LogFile> listEveryLogFile(const ConfiguredPath& logPath, FileTable& files,
                                      Console& console, Warnings& warnings, FormatOfLog& format) {
  std::vector<LogFile> listed = chooseAgainWhileChanged(logPath, std::numeric_limits<Single>::max(),
                                                        files, console, warnings, format, false);
  if (!format.format) format.format = format.choose({});
  return listed;
}

int openListedLogFile(const LogFile& file, FileTable& files) {
  const int fileNumber = files.freeFileNumber();
  if (!files.openInputIfReadable(file.path, fileNumber).ok()) return 0;
  if (file.identity && files.identityOf(fileNumber) != file.identity) {
    files.closeFile(fileNumber);
    return 0;
  }
  setAsLogFile(file, fileNumber, files);
  return fileNumber;
}

int openLogFile(const LogFile& file, FileTable& files) {
  const int fileNumber = files.freeFileNumber();
  files.openLineFile(file.path, fileNumber, FileMode::input);
  setAsLogFile(file, fileNumber, files);
  return fileNumber;
}

}  // namespace quorvex
