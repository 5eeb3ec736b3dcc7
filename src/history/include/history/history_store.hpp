// The store of history across runs: an SQLite database of the messages
// exported (and imported, and duplicates, where the log records them) per
// area per day, to which every run adds the counts from its logs. Days are day
// numbers (scan/day_number.hpp: Julian Day Numbers, which SQLite's date()
// reads as they are).
//
// A run opens the store for writing, which takes the store's write lock
// (waiting for another run for up to the busy timeout), checks it and
// brings an older schema up to date, all in the run's one transaction. It
// then adds its days and reads what its outputs need, and commits once the
// outputs are in place; a store closed without a commit is left as it was.
// A dry run opens the store for reading, which never writes the file.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "basic/failure.hpp"

struct sqlite3;

namespace quorvex {

// One area's counts on one day. Imported and duplicates are absent where
// the log does not record them.
struct AreaDayCounts {
  std::string area;
  std::int64_t exported = 0;
  std::optional<std::int64_t> imported;
  std::optional<std::int64_t> duplicates;
  friend bool operator==(const AreaDayCounts&, const AreaDayCounts&) = default;
};

// What the logs a run read contain for one day: every area's counts on it,
// how many dated lines of the day the run saw, and whether the run saw the
// whole day (a line of an earlier day comes before the day's first line,
// and the day is not today).
struct DayContribution {
  std::int32_t day = 0;
  std::int64_t lines = 0;
  bool whole = false;
  std::vector<AreaDayCounts> areas;
};

// One area's export figures over time; the daily counts run from the
// oldest of the last 90 days to today.
struct AreaHistory {
  std::string area;
  std::int64_t last7 = 0;
  std::int64_t last30 = 0;
  std::int64_t last365 = 0;
  std::int64_t allTime = 0;
  std::optional<std::int64_t> allTimeImported;
  std::optional<std::int64_t> allTimeDuplicates;
  std::optional<std::int32_t> firstDay;  // the first and last day with exports
  std::optional<std::int32_t> lastDay;
  std::vector<std::int64_t> last90;  // 90 entries, today last
};

// The messages exported on one day, all areas together.
struct DayTotal {
  std::int32_t day = 0;
  std::int64_t exported = 0;
  friend bool operator==(const DayTotal&, const DayTotal&) = default;
};

struct StoreSpan {
  std::int32_t firstDay = 0;
  std::int32_t lastDay = 0;
  friend bool operator==(const StoreSpan&, const StoreSpan&) = default;
};

// Everything the outputs show of the store for a run on `today`.
struct HistoryFigures {
  std::int32_t today = 0;
  std::optional<StoreSpan> span;   // none for an empty store
  std::vector<AreaHistory> areas;  // in the byte order of their names
  // The days of the last dailyCountDays days that the store holds, oldest
  // first.
  std::vector<DayTotal> daily;
};

// The number of days of daily counts that areaHistories returns.
inline constexpr int dailyCountDays = 90;

// The schema's version that this build writes (PRAGMA user_version).
inline constexpr int historySchemaVersion = 2;

// How long a run waits for another run that holds the store.
inline constexpr std::chrono::milliseconds defaultStoreWait = std::chrono::minutes(1);

class HistoryStore {
 public:
  // Opens the store for a run, creating it when it is missing, and takes
  // its write lock. Fails, with nothing changed, when the store is damaged,
  // of a later schema version than this build's, or held by another run
  // for longer than `wait`.
  static HistoryStore openForRun(const std::string& path,
                                 std::chrono::milliseconds wait = defaultStoreWait,
                                 const Where& where = Where::current());
  // Opens the store for reading only: a missing store reads as empty, and
  // an older schema is brought up to date in memory.
  static HistoryStore openToRead(const std::string& path,
                                 std::chrono::milliseconds wait = defaultStoreWait,
                                 const Where& where = Where::current());

  // Reads every page of the store and fails when any is damaged; a store
  // opened for a run or to read checks its small tables whole and the
  // pages of the day counts it reads. It takes about as long as reading
  // the file, and only reads, so that it can run beside the scan of the
  // log on a thread of its own. A missing store passes.
  static void checkWhole(const std::string& path, std::chrono::milliseconds wait = defaultStoreWait,
                         const Where& where = Where::current());

  HistoryStore(HistoryStore&& other) noexcept;
  HistoryStore& operator=(HistoryStore&&) = delete;
  HistoryStore(const HistoryStore&) = delete;
  HistoryStore& operator=(const HistoryStore&) = delete;
  // Without a commit, undoes every change of the run.
  ~HistoryStore();

  // Adds one day of the run: a whole day replaces the stored day; a day
  // seen only in part replaces it only when the run saw more of its lines
  // than the store did. Only for a store opened for a run.
  void addDay(const DayContribution& day, const Where& where = Where::current());
  // The days of a run as its scan finds them, one stretch of a day's lines
  // at a time: a day that comes again adds to what the run had of it (its
  // lines and counts; whether it is whole is that of its first stretch).
  // They are kept apart from the store until addStagedDays adds each one
  // as addDay does; dropStagedDays forgets them (the scan went back to
  // where it began). Only for a store opened for a run.
  void stageDay(const DayContribution& day, const Where& where = Where::current());
  void dropStagedDays(const Where& where = Where::current());
  void addStagedDays(const Where& where = Where::current());
  // The staged days stay in memory up to about this many bytes, and move to
  // a temporary file past them, so that a run of years takes no more memory
  // than a daily run.
  static constexpr std::size_t defaultStagingMemory = std::size_t{1} << 20;
  void setStagingMemory(std::size_t bytes) { stagingMemory_ = bytes; }
  // Commits the run's changes; the store accepts no changes afterwards.
  void commit(const Where& where = Where::current());

  // Returns each area's figures for the days up to today, the areas in the
  // byte order of their names.
  std::vector<AreaHistory> areaHistories(std::int32_t today, const Where& where = Where::current());
  // Returns the daily totals of the days from `first` to `last` that the
  // store holds, oldest first.
  std::vector<DayTotal> dailyTotals(std::int32_t first, std::int32_t last,
                                    const Where& where = Where::current());
  // Returns the first and last day the store holds; none when it is empty.
  std::optional<StoreSpan> span(const Where& where = Where::current());
  // Returns the area histories, the daily totals of the last dailyCountDays
  // days and the span, as the outputs show them.
  HistoryFigures figures(std::int32_t today, const Where& where = Where::current());

 private:
  HistoryStore(std::string path, sqlite3* database, bool writing);
  void stageInTable(const DayContribution& day, const Where& where);
  void addStagedInMemory(const Where& where);

  std::string path_;
  sqlite3* database_ = nullptr;  // null for a missing store opened to read
  bool writing_ = false;
  bool inTransaction_ = false;
  bool staging_ = false;  // the tables of the staged days are made
  // The stretches staged while they fit in stagingMemory_, as they came.
  std::vector<DayContribution> stagedInMemory_;
  std::size_t stagedBytes_ = 0;
  std::size_t stagingMemory_ = defaultStagingMemory;
  // The statements that stage a day, prepared at the first; not moved
  // with the store, since they name its path.
  struct StagingStatements;
  std::unique_ptr<StagingStatements> stagingStatements_;
};

}  // namespace quorvex
