// Telling a log's rotated copies among the entries of its directory and
// putting them in order, newest first.
#include "scan/log_copies.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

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

}  // namespace quorvex
