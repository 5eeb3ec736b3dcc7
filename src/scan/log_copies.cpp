// Telling a log's rotated copies among the entries of its directory and
// putting them in order, newest first; choosing the files a scan reads.
#include "scan/log_copies.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "basic/text_ops.hpp"
#include "disk/full_file_name.hpp"
#include "log_scan_steps.hpp"
#include "scan/day_number.hpp"
#include "scan/line_head.hpp"

namespace quorvex {
namespace {

constexpr std::string_view readableEnding = ".gz";
constexpr std::string_view otherEndings[] = {".xz", ".bz2", ".zst"};

bool allDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A copy's place among the copies: numbered ones first by their number,
// then dated ones, the latest date first.
struct Rank {
  bool dated = false;
  std::uint64_t number = 0;  // K, or the date as YYYYMMDD
  CopyCompression compression = CopyCompression::none;
};

std::optional<Rank> rankOf(std::string_view suffix) {
  Rank rank;
  if (suffix.size() >= 2 && suffix.front() == '.' && allDigits(suffix.substr(1)) &&
      suffix.size() <= 19) {
    rank.number = std::stoull(std::string(suffix.substr(1)));
    return rank;
  }
  if (suffix.size() == 9 && suffix.front() == '-' && allDigits(suffix.substr(1))) {
    const std::uint64_t date = std::stoull(std::string(suffix.substr(1)));
    const std::uint64_t month = date / 100 % 100;
    const std::uint64_t day = date % 100;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    rank.dated = true;
    rank.number = date;
    return rank;
  }
  return std::nullopt;
}

}  // namespace

std::vector<LogCopy> rotatedCopiesOf(std::string_view logEntry,
                                     const std::vector<std::string>& entries) {
  std::vector<std::pair<Rank, LogCopy>> found;
  for (const std::string& entry : entries) {
    if (entry.size() <= logEntry.size() || !std::string_view(entry).starts_with(logEntry)) {
      continue;
    }
    std::string_view suffix = std::string_view(entry).substr(logEntry.size());
    LogCopy copy{entry, CopyCompression::none, ""};
    if (suffix.ends_with(readableEnding)) {
      copy.compression = CopyCompression::gzip;
      copy.ending = readableEnding;
    } else {
      for (std::string_view other : otherEndings) {
        if (suffix.ends_with(other)) {
          copy.compression = CopyCompression::other;
          copy.ending = other;
        }
      }
    }
    suffix.remove_suffix(copy.ending.size());
    std::optional<Rank> rank = rankOf(suffix);
    if (!rank) continue;
    rank->compression = copy.compression;
    found.emplace_back(*rank, std::move(copy));
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    const Rank& x = a.first;
    const Rank& y = b.first;
    if (x.dated != y.dated) return !x.dated;
    if (x.number != y.number) return x.dated ? x.number > y.number : x.number < y.number;
    return x.compression < y.compression;
  });
  std::vector<LogCopy> copies;
  copies.reserve(found.size());
  for (auto& [rank, copy] : found) copies.push_back(std::move(copy));
  return copies;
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

// The day number of the first dated line of the open file, read up to it,
// by the rules the scan tells dated lines by.
std::optional<std::int32_t> firstDatedDay(FileTable& files, int number,
                                          std::string_view todayText) {
  DateKeyReader keys;
  std::string_view rawLine;
  Text longLine;
  while (files.readLineView(number, rawLine, longLine)) {
    const WorkingHead head(trimBoth(rawLine));
    const KeyText key(head.view());
    if (keys.valueOf(key.view()) <= 1) continue;
    if (const std::optional<std::int32_t> day = readableLineDayNumber(key.view(), todayText)) {
      return day;
    }
  }
  return std::nullopt;
}

// What a reading of a file up to its first dated line tells.
struct FirstDate {
  std::optional<std::int32_t> day;
  std::string damage;  // of a gzip file, which is read to its end
};

FirstDate firstDateOf(const LogFile& file, FileTable& files, std::string_view todayText) {
  const int number = openLogFile(file, files);
  FirstDate first;
  first.day = firstDatedDay(files, number, todayText);
  if (file.gzipped) first.damage = files.damageToTheEnd(number);
  files.closeFile(number);
  return first;
}

}  // namespace

std::vector<LogFile> logFilesToRead(const ConfiguredPath& logPath, Single days,
                                    bool readRotatedCopies, FileTable& files, Console& console,
                                    Warnings& warnings) {
  std::vector<LogFile> newestFirst{LogFile{logPath}};
  if (!readRotatedCopies) return newestFirst;
  // The directory is listed first: a log without copies is read once.
  const Text fullName = files.fullNameOf(logPath);
  if (namesNullDevice(fullName)) return newestFirst;
  const std::size_t separator = fullName.find_last_of("\\/");
  const std::string directory = fullName.substr(0, separator == 2 ? 3 : separator);
  const std::vector<std::string> entries = files.entriesOf(directory);
  const std::optional<std::string> logEntry = entryNamed(fullName.substr(separator + 1), entries);
  if (!logEntry) return newestFirst;
  const std::vector<LogCopy> copies = rotatedCopiesOf(*logEntry, entries);
  if (copies.empty()) return newestFirst;

  const Text todayText = console.currentDateText();
  const std::int32_t today = todayDayNumber(todayText);
  auto olderThanTheWindow = [&](std::int32_t day) {
    return olderThanWindow(std::int64_t{today} - day, days);
  };
  const FirstDate live = firstDateOf(newestFirst.front(), files, todayText);
  if (live.day && olderThanTheWindow(*live.day)) return newestFirst;

  // The first dated line of the newest file taken that has one.
  std::optional<std::int32_t> newerDay = live.day;
  std::string newerPath(logPath.path);
  const std::string prefix(directoryAsWritten(logPath.path));
  for (const LogCopy& copy : copies) {
    const LogFile file{ConfiguredPath(prefix + copy.entry, logPath.configLine),
                       copy.compression == CopyCompression::gzip, false};
    if (copy.compression == CopyCompression::other) {
      warnings.add(WarningKind::rotatedCopyNotRead, file.path.path, 0,
                   "compressed as " + copy.ending +
                       ", which is not read: it and any older copies are left out");
      break;
    }
    const FirstDate first = firstDateOf(file, files, todayText);
    if (!first.damage.empty()) {
      warnings.add(WarningKind::rotatedCopyNotRead, file.path.path, 0,
                   first.damage + ": it and any older copies are left out");
      break;
    }
    if (first.day && newerDay && *first.day >= *newerDay) {
      warnings.add(WarningKind::rotatedCopyNotRead, file.path.path, 0,
                   "its first dated line is not older than that of " + newerPath +
                       ": not read, as it is no rotated copy (a backup?)");
      continue;
    }
    newestFirst.push_back(file);
    if (!first.day) continue;
    newerDay = first.day;
    newerPath = file.path.path;
    if (olderThanTheWindow(*first.day)) break;
  }
  return {newestFirst.rbegin(), newestFirst.rend()};
}

}  // namespace quorvex
