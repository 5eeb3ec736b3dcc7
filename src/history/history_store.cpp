// The history store on SQLite: its schema and the steps that bring an
// older one up to date, the rules of a run's days, the queries, and how a
// refusal of SQLite becomes the failure that ends the run. Every statement
// binds its values: area names come from logs.
#include "history/history_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "disk/disk_errors.hpp"

namespace quorvex {
namespace {

// The step from each version to the next; the store's version is the
// number of steps taken. A step is never changed once released: a change
// of schema is a new step.
constexpr std::array<std::string_view, historySchemaVersion> schemaSteps = {
    // 1: the areas, the days a run has seen (with how many of their lines it
    // saw and whether it saw them whole), and the counts per area per day,
    // with a view by date and name for a sysop's queries.
    R"sql(
CREATE TABLE areas (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE);
CREATE TABLE days (
  day INTEGER PRIMARY KEY,
  lines INTEGER NOT NULL,
  whole INTEGER NOT NULL);
CREATE TABLE day_counts (
  day INTEGER NOT NULL,
  area_id INTEGER NOT NULL,
  exported INTEGER NOT NULL,
  imported INTEGER,
  duplicates INTEGER,
  PRIMARY KEY (day, area_id)) WITHOUT ROWID;
CREATE VIEW exports AS
  SELECT date(c.day) AS date, a.name AS area, c.exported, c.imported, c.duplicates
  FROM day_counts c JOIN areas a ON a.id = c.area_id;
)sql",
    // 2: each area's all-time totals and its first and last day with
    // exports, and its exports per month (keyed by the day number of the
    // month's first day), kept by triggers, so that no query reads every
    // day. A day that was an area's first or last with exports is looked
    // for again from that end when it loses them.
    R"sql(
CREATE TABLE month_totals (
  month INTEGER NOT NULL,
  area_id INTEGER NOT NULL,
  exported INTEGER NOT NULL,
  PRIMARY KEY (month, area_id)) WITHOUT ROWID;
INSERT INTO month_totals
  SELECT CAST(julianday(day, 'start of month') + 0.5 AS INTEGER) AS month, area_id, sum(exported)
  FROM day_counts GROUP BY month, area_id;
CREATE TABLE area_totals (
  area_id INTEGER PRIMARY KEY,
  exported INTEGER NOT NULL DEFAULT 0,
  imported INTEGER,
  duplicates INTEGER,
  first_day INTEGER,
  last_day INTEGER);
INSERT INTO area_totals
  SELECT area_id, sum(exported), sum(imported), sum(duplicates),
         min(CASE WHEN exported > 0 THEN day END), max(CASE WHEN exported > 0 THEN day END)
  FROM day_counts GROUP BY area_id;
CREATE TRIGGER day_counts_added AFTER INSERT ON day_counts BEGIN
  INSERT INTO month_totals (month, area_id, exported)
    VALUES (CAST(julianday(NEW.day, 'start of month') + 0.5 AS INTEGER), NEW.area_id, NEW.exported)
    ON CONFLICT (month, area_id) DO UPDATE SET exported = exported + excluded.exported;
  INSERT OR IGNORE INTO area_totals (area_id) VALUES (NEW.area_id);
  UPDATE area_totals SET
    exported = exported + NEW.exported,
    imported = CASE WHEN NEW.imported IS NULL THEN imported
                    ELSE coalesce(imported, 0) + NEW.imported END,
    duplicates = CASE WHEN NEW.duplicates IS NULL THEN duplicates
                      ELSE coalesce(duplicates, 0) + NEW.duplicates END,
    first_day = CASE WHEN NEW.exported > 0 AND (first_day IS NULL OR NEW.day < first_day)
                     THEN NEW.day ELSE first_day END,
    last_day = CASE WHEN NEW.exported > 0 AND (last_day IS NULL OR NEW.day > last_day)
                    THEN NEW.day ELSE last_day END
  WHERE area_id = NEW.area_id;
END;
CREATE TRIGGER day_counts_removed AFTER DELETE ON day_counts BEGIN
  UPDATE month_totals SET exported = exported - OLD.exported
    WHERE month = CAST(julianday(OLD.day, 'start of month') + 0.5 AS INTEGER)
      AND area_id = OLD.area_id;
  UPDATE area_totals SET
    exported = exported - OLD.exported,
    imported = CASE WHEN OLD.imported IS NULL THEN imported ELSE imported - OLD.imported END,
    duplicates = CASE WHEN OLD.duplicates IS NULL THEN duplicates
                      ELSE duplicates - OLD.duplicates END
  WHERE area_id = OLD.area_id;
  UPDATE area_totals SET first_day = (SELECT day FROM day_counts
      WHERE area_id = OLD.area_id AND exported > 0 ORDER BY day LIMIT 1)
    WHERE area_id = OLD.area_id AND first_day = OLD.day;
  UPDATE area_totals SET last_day = (SELECT day FROM day_counts
      WHERE area_id = OLD.area_id AND exported > 0 ORDER BY day DESC LIMIT 1)
    WHERE area_id = OLD.area_id AND last_day = OLD.day;
END;
CREATE TRIGGER day_counts_changed AFTER UPDATE ON day_counts BEGIN
  UPDATE month_totals SET exported = exported - OLD.exported
    WHERE month = CAST(julianday(OLD.day, 'start of month') + 0.5 AS INTEGER)
      AND area_id = OLD.area_id;
  INSERT INTO month_totals (month, area_id, exported)
    VALUES (CAST(julianday(NEW.day, 'start of month') + 0.5 AS INTEGER), NEW.area_id, NEW.exported)
    ON CONFLICT (month, area_id) DO UPDATE SET exported = exported + excluded.exported;
  UPDATE area_totals SET
    exported = exported - OLD.exported,
    imported = CASE WHEN OLD.imported IS NULL THEN imported ELSE imported - OLD.imported END,
    duplicates = CASE WHEN OLD.duplicates IS NULL THEN duplicates
                      ELSE duplicates - OLD.duplicates END
  WHERE area_id = OLD.area_id;
  UPDATE area_totals SET first_day = (SELECT day FROM day_counts
      WHERE area_id = OLD.area_id AND exported > 0 ORDER BY day LIMIT 1)
    WHERE area_id = OLD.area_id AND first_day = OLD.day;
  UPDATE area_totals SET last_day = (SELECT day FROM day_counts
      WHERE area_id = OLD.area_id AND exported > 0 ORDER BY day DESC LIMIT 1)
    WHERE area_id = OLD.area_id AND last_day = OLD.day;
  INSERT OR IGNORE INTO area_totals (area_id) VALUES (NEW.area_id);
  UPDATE area_totals SET
    exported = exported + NEW.exported,
    imported = CASE WHEN NEW.imported IS NULL THEN imported
                    ELSE coalesce(imported, 0) + NEW.imported END,
    duplicates = CASE WHEN NEW.duplicates IS NULL THEN duplicates
                      ELSE coalesce(duplicates, 0) + NEW.duplicates END,
    first_day = CASE WHEN NEW.exported > 0 AND (first_day IS NULL OR NEW.day < first_day)
                     THEN NEW.day ELSE first_day END,
    last_day = CASE WHEN NEW.exported > 0 AND (last_day IS NULL OR NEW.day > last_day)
                    THEN NEW.day ELSE last_day END
  WHERE area_id = NEW.area_id;
END;
)sql",
};

std::string hostPathOf(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.string();
}

// Ends the run for a refusal of SQLite on the store: the cause from the
// result code, or from the host's errno behind it, through the table of
// disk refusals, so that a store fails as the other files do.
[[noreturn]] void failStore(const std::string& path, sqlite3* database, int result, DiskStep step,
                            const Where& where) {
  const int hostError = database != nullptr ? sqlite3_system_errno(database) : 0;
  DiskError cause = DiskError::ioError;
  std::string reason = database != nullptr ? sqlite3_errmsg(database) : sqlite3_errstr(result);
  switch (result & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      cause = DiskError::sharingViolation;
      reason = "held by another run";
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      cause = DiskError::damagedData;
      reason = "damaged: " + reason;
      break;
    case SQLITE_FULL:
      cause = DiskError::noRoom;
      break;
    case SQLITE_NOMEM:
      cause = DiskError::noMemory;
      break;
    case SQLITE_CANTOPEN:
      // A store that is missing is created, so a missing entry is one of
      // the directories of its path.
      cause = hostError == ENOENT ? DiskError::pathNotFound : diskErrorOfHost(hostError);
      if (cause == DiskError::other) cause = DiskError::ioError;
      break;
    default:
      if (hostError != 0) cause = diskErrorOfHost(hostError);
      if (cause == DiskError::other) cause = DiskError::ioError;
      break;
  }
  // The host's errno names the refusal only where it caused it.
  const bool fromHost =
      hostError != 0 && cause != DiskError::sharingViolation && cause != DiskError::damagedData;
  throw RunFailure(failureOf(cause, step), placeOf(where),
                   FailureSubject{path, 0, hostPathOf(path), fromHost ? hostError : 0, reason});
}

[[noreturn]] void failStoreWith(const std::string& path, FailureCode code, std::string reason,
                                const Where& where) {
  throw RunFailure(code, placeOf(where),
                   FailureSubject{path, 0, hostPathOf(path), 0, std::move(reason)});
}

struct StatementFinalizer {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A prepared statement; any step of it that fails ends the run.
class Statement {
 public:
  Statement(const std::string& path, sqlite3* database, std::string_view sql, const Where& where)
      : path_(path), database_(database), where_(where) {
    sqlite3_stmt* prepared = nullptr;
    const int result =
        sqlite3_prepare_v2(database, sql.data(), static_cast<int>(sql.size()), &prepared, nullptr);
    statement_.reset(prepared);
    if (result != SQLITE_OK) failStore(path_, database_, result, DiskStep::transfer, where_);
  }

  Statement& bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(statement_.get(), index, value));
    return *this;
  }
  Statement& bind(int index, std::optional<std::int64_t> value) {
    check(value ? sqlite3_bind_int64(statement_.get(), index, *value)
                : sqlite3_bind_null(statement_.get(), index));
    return *this;
  }
  // The string must stay unchanged until the statement is reset: passing no
  // destructor (SQLITE_STATIC) means SQLite does not copy it.
  Statement& bind(int index, std::string_view value) {
    check(sqlite3_bind_text(statement_.get(), index, value.data(), static_cast<int>(value.size()),
                            nullptr));
    return *this;
  }

  // Returns true while a row is available.
  bool step() {
    const int result = sqlite3_step(statement_.get());
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    failStore(path_, database_, result, DiskStep::transfer, where_);
  }
  // Runs a statement that returns no rows, then resets it to run again.
  void run() {
    while (step()) {
    }
    reset();
  }
  void reset() {
    sqlite3_reset(statement_.get());
    sqlite3_clear_bindings(statement_.get());
  }

  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_.get(), column); }
  std::optional<std::int64_t> optionalInteger(int column) const {
    if (sqlite3_column_type(statement_.get(), column) == SQLITE_NULL) return std::nullopt;
    return integer(column);
  }
  std::string text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_.get(), column);
    const int size = sqlite3_column_bytes(statement_.get(), column);
    return bytes == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  }

 private:
  void check(int result) {
    if (result != SQLITE_OK) failStore(path_, database_, result, DiskStep::transfer, where_);
  }

  const std::string& path_;
  sqlite3* database_;
  Where where_;
  std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement_;
};

void execute(const std::string& path, sqlite3* database, const char* sql, DiskStep step,
             const Where& where) {
  const int result = sqlite3_exec(database, sql, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) failStore(path, database, result, step, where);
}

void failDamaged(const std::string& path, const std::string& verdict, const Where& where) {
  throw RunFailure(failureOf(DiskError::damagedData, DiskStep::transfer), placeOf(where),
                   FailureSubject{path, 0, hostPathOf(path), 0, "damaged: " + verdict});
}

// Runs a quick_check statement, which returns "ok" or the damage it found.
void quickCheck(const std::string& path, sqlite3* database, const std::string& sql,
                const Where& where) {
  Statement check(path, database, sql, where);
  if (check.step() && check.text(0) != "ok") failDamaged(path, check.text(0), where);
}

// Returns the schema version of an open store after checking the store for
// damage: the small tables completely, and the day counts and month totals
// as each of their pages is read (cell_size_check). Checking every page would cost more than
// the rest of a daily run; checkWhole does that.
int checkedVersion(const std::string& path, sqlite3* database, const Where& where) {
  execute(path, database, "PRAGMA cell_size_check = ON", DiskStep::transfer, where);
  Statement version(path, database, "PRAGMA user_version", where);
  const int found = version.step() ? static_cast<int>(version.integer(0)) : 0;
  if (found > historySchemaVersion) {
    failStoreWith(path, FailureCode::badFileMode,
                  "schema version " + std::to_string(found) + ", later than this program's " +
                      std::to_string(historySchemaVersion),
                  where);
  }
  if (found >= 1) {
    quickCheck(path, database, "PRAGMA quick_check(areas)", where);
    quickCheck(path, database, "PRAGMA quick_check(days)", where);
  }
  // The month totals, a row per area per month, are checked as their pages
  // are read, as the day counts are: checking them whole costs more than
  // the rest of a daily run's use of the store.
  if (found >= 2) quickCheck(path, database, "PRAGMA quick_check(area_totals)", where);
  return found;
}

void migrate(const std::string& path, sqlite3* database, int from, const Where& where) {
  for (int version = from; version < historySchemaVersion; ++version) {
    const std::string sql(schemaSteps[static_cast<std::size_t>(version)]);
    execute(path, database, sql.c_str(), DiskStep::transfer, where);
  }
  if (from != historySchemaVersion) {
    const std::string sql = "PRAGMA user_version = " + std::to_string(historySchemaVersion);
    execute(path, database, sql.c_str(), DiskStep::transfer, where);
  }
}

sqlite3* openDatabase(const std::string& path, int flags, std::chrono::milliseconds wait,
                      DiskStep step, const Where& where) {
  sqlite3* database = nullptr;
  const int result = sqlite3_open_v2(path.c_str(), &database, flags, nullptr);
  if (result != SQLITE_OK) {
    // The failure reads the handle's errno and message before it closes.
    struct Closer {
      sqlite3* database;
      ~Closer() { sqlite3_close_v2(database); }
    } closer{database};
    failStore(path, database, result, step, where);
  }
  sqlite3_extended_result_codes(database, 1);
  sqlite3_busy_timeout(database, static_cast<int>(wait.count()));
  return database;
}

struct StoredCounts {
  std::int64_t exported = 0;
  std::optional<std::int64_t> imported;
  std::optional<std::int64_t> duplicates;
  bool operator==(const AreaDayCounts& counts) const {
    return exported == counts.exported && imported == counts.imported &&
           duplicates == counts.duplicates;
  }
};

}  // namespace

struct HistoryStore::StagingStatements {
  StagingStatements(const std::string& path, sqlite3* database, const Where& where)
      : days(path, database,
             "INSERT INTO temp.staged_days (day, lines, whole) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (day) DO UPDATE SET lines = lines + excluded.lines",
             where),
        counts(path, database,
               "INSERT INTO temp.staged_counts (day, area, exported, imported, duplicates) "
               "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (day, area) DO UPDATE SET "
               "exported = exported + excluded.exported, "
               "imported = CASE WHEN excluded.imported IS NULL THEN imported "
               "ELSE coalesce(imported, 0) + excluded.imported END, "
               "duplicates = CASE WHEN excluded.duplicates IS NULL THEN duplicates "
               "ELSE coalesce(duplicates, 0) + excluded.duplicates END",
               where) {}
  Statement days;
  Statement counts;
};

HistoryStore::HistoryStore(std::string path, sqlite3* database, bool writing)
    : path_(std::move(path)), database_(database), writing_(writing) {}

HistoryStore::HistoryStore(HistoryStore&& other) noexcept
    : path_(std::move(other.path_)),
      database_(std::exchange(other.database_, nullptr)),
      writing_(other.writing_),
      inTransaction_(std::exchange(other.inTransaction_, false)),
      staging_(other.staging_),
      stagedInMemory_(std::move(other.stagedInMemory_)),
      stagedBytes_(other.stagedBytes_),
      stagingMemory_(other.stagingMemory_) {
  // They belong to the connection, which the new store now closes.
  other.stagingStatements_.reset();
}

HistoryStore::~HistoryStore() {
  stagingStatements_.reset();
  if (database_ == nullptr) return;
  if (inTransaction_) sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close_v2(database_);
}

HistoryStore HistoryStore::openForRun(const std::string& path, std::chrono::milliseconds wait,
                                      const Where& where) {
  HistoryStore store(path,
                     openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, wait,
                                  DiskStep::openOutput, where),
                     true);
  // The days staged by the run go to a temporary file, not to memory.
  execute(store.path_, store.database_, "PRAGMA temp_store = FILE", DiskStep::transfer, where);
  // Takes the write lock at the start, so that a second run waits here,
  // before it has read anything, rather than at its commit.
  execute(store.path_, store.database_, "BEGIN IMMEDIATE", DiskStep::transfer, where);
  store.inTransaction_ = true;
  migrate(store.path_, store.database_, checkedVersion(store.path_, store.database_, where), where);
  return store;
}

HistoryStore HistoryStore::openToRead(const std::string& path, std::chrono::milliseconds wait,
                                      const Where& where) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) && !error) return HistoryStore(path, nullptr, false);
  HistoryStore store(
      path, openDatabase(path, SQLITE_OPEN_READONLY, wait, DiskStep::openInput, where), false);
  execute(store.path_, store.database_, "BEGIN", DiskStep::transfer, where);
  store.inTransaction_ = true;
  const int version = checkedVersion(store.path_, store.database_, where);
  if (version == historySchemaVersion) {
    // Each query then reads on its own, so that a dry run, however long,
    // never keeps a run from committing.
    execute(store.path_, store.database_, "COMMIT", DiskStep::transfer, where);
    store.inTransaction_ = false;
    return store;
  }
  // An older store is read through a copy in memory brought up to date,
  // which leaves the file as it is.
  HistoryStore copy(path,
                    openDatabase(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, wait,
                                 DiskStep::openInput, where),
                    false);
  sqlite3_backup* backup = sqlite3_backup_init(copy.database_, "main", store.database_, "main");
  if (backup == nullptr) {
    failStore(path, copy.database_, sqlite3_errcode(copy.database_), DiskStep::transfer, where);
  }
  const int stepped = sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  if (stepped != SQLITE_DONE) failStore(path, store.database_, stepped, DiskStep::transfer, where);
  migrate(path, copy.database_, version, where);
  return copy;
}

void HistoryStore::checkWhole(const std::string& path, std::chrono::milliseconds wait,
                              const Where& where) {
  std::error_code error;
  if (!std::filesystem::exists(path, error) && !error) return;
  HistoryStore store(
      path, openDatabase(path, SQLITE_OPEN_READONLY, wait, DiskStep::openInput, where), false);
  execute(store.path_, store.database_, "BEGIN", DiskStep::transfer, where);
  store.inTransaction_ = true;
  checkedVersion(store.path_, store.database_, where);
  quickCheck(store.path_, store.database_, "PRAGMA quick_check", where);
}

namespace {

// The statements that add a day, prepared once for all the days of a call.
struct DayStatements {
  DayStatements(const std::string& path, sqlite3* database, const Where& where)
      : stored(path, database, "SELECT lines, whole FROM days WHERE day = ?1", where),
        keep(path, database,
             "INSERT INTO days (day, lines, whole) VALUES (?1, ?2, ?3) "
             "ON CONFLICT (day) DO UPDATE SET lines = excluded.lines, whole = excluded.whole",
             where),
        rows(path, database,
             "SELECT area_id, exported, imported, duplicates FROM day_counts WHERE day = ?1",
             where),
        findArea(path, database, "SELECT id FROM areas WHERE name = ?1", where),
        addArea(path, database, "INSERT INTO areas (name) VALUES (?1)", where),
        insert(path, database,
               "INSERT INTO day_counts (day, area_id, exported, imported, duplicates) "
               "VALUES (?1, ?2, ?3, ?4, ?5)",
               where),
        update(path, database,
               "UPDATE day_counts SET exported = ?3, imported = ?4, duplicates = ?5 "
               "WHERE day = ?1 AND area_id = ?2",
               where),
        remove(path, database, "DELETE FROM day_counts WHERE day = ?1 AND area_id = ?2", where) {}

  Statement stored;
  Statement keep;
  Statement rows;
  Statement findArea;
  Statement addArea;
  Statement insert;
  Statement update;
  Statement remove;
  std::unordered_map<std::int64_t, StoredCounts> before;  // kept for its memory
  // The ids of the areas met so far, since most days name the same areas;
  // up to a bound, so that a log of many names keeps its memory.
  static constexpr std::size_t mostKnownIds = 4096;
  std::unordered_map<std::string, std::int64_t> knownIds;
};

std::int64_t areaIdOf(DayStatements& statements, sqlite3* database, const std::string& area) {
  if (const auto known = statements.knownIds.find(area); known != statements.knownIds.end()) {
    return known->second;
  }
  Statement& findArea = statements.findArea;
  findArea.bind(1, area);
  std::int64_t id = 0;
  if (findArea.step()) {
    id = findArea.integer(0);
  } else {
    statements.addArea.bind(1, area);
    statements.addArea.run();
    id = sqlite3_last_insert_rowid(database);
  }
  findArea.reset();
  if (statements.knownIds.size() < DayStatements::mostKnownIds) {
    statements.knownIds.emplace(area, id);
  }
  return id;
}

void addDayWith(DayStatements& statements, sqlite3* database, const DayContribution& day) {
  Statement& stored = statements.stored;
  stored.bind(1, std::int64_t{day.day});
  const bool known = stored.step();
  const std::int64_t storedLines = known ? stored.integer(0) : 0;
  const bool storedWhole = known && stored.integer(1) != 0;
  stored.reset();
  if (known && !day.whole && day.lines <= storedLines) return;

  if (!known || storedLines != day.lines || storedWhole != day.whole) {
    statements.keep.bind(1, std::int64_t{day.day})
        .bind(2, day.lines)
        .bind(3, std::int64_t{day.whole});
    statements.keep.run();
  }

  // Only the rows that differ are written, so that a day read again as it
  // was costs no write.
  std::unordered_map<std::int64_t, StoredCounts>& before = statements.before;
  before.clear();
  Statement& rows = statements.rows;
  rows.bind(1, std::int64_t{day.day});
  while (rows.step()) {
    before.emplace(rows.integer(0),
                   StoredCounts{rows.integer(1), rows.optionalInteger(2), rows.optionalInteger(3)});
  }
  rows.reset();

  for (const AreaDayCounts& counts : day.areas) {
    const std::int64_t id = areaIdOf(statements, database, counts.area);
    const auto found = before.find(id);
    if (found != before.end() && found->second == counts) {
      before.erase(found);
      continue;
    }
    Statement& write = found != before.end() ? statements.update : statements.insert;
    if (found != before.end()) before.erase(found);
    write.bind(1, std::int64_t{day.day})
        .bind(2, id)
        .bind(3, counts.exported)
        .bind(4, counts.imported)
        .bind(5, counts.duplicates);
    write.run();
  }
  for (const auto& [id, counts] : before) {
    statements.remove.bind(1, std::int64_t{day.day}).bind(2, id);
    statements.remove.run();
  }
}

}  // namespace

void HistoryStore::addDay(const DayContribution& day, const Where& where) {
  if (!writing_ || !inTransaction_) failRun(FailureCode::illegalFunctionCall, where);
  DayStatements statements(path_, database_, where);
  addDayWith(statements, database_, day);
}

// The few days of a daily run stay in memory, where staging them costs
// next to nothing; past stagingMemory_ they all move to the connection's
// temporary database, which SQLite keeps in a file of its own (temp_store),
// so that a run of years takes no more memory than its page cache.
void HistoryStore::stageDay(const DayContribution& day, const Where& where) {
  if (!writing_ || !inTransaction_) failRun(FailureCode::illegalFunctionCall, where);
  if (!staging_) {
    std::size_t bytes = sizeof(DayContribution);
    for (const AreaDayCounts& area : day.areas) bytes += sizeof(AreaDayCounts) + area.area.size();
    if (stagedBytes_ + bytes <= stagingMemory_) {
      stagedInMemory_.push_back(day);
      stagedBytes_ += bytes;
      return;
    }
  }
  stageInTable(day, where);
}

void HistoryStore::stageInTable(const DayContribution& day, const Where& where) {
  if (!staging_) {
    execute(
        path_, database_,
        "CREATE TEMP TABLE IF NOT EXISTS staged_days (day INTEGER PRIMARY KEY, lines INTEGER NOT "
        "NULL, "
        "whole INTEGER NOT NULL);"
        "CREATE TEMP TABLE IF NOT EXISTS staged_counts (day INTEGER NOT NULL, area TEXT NOT NULL, "
        "exported INTEGER NOT NULL, imported INTEGER, duplicates INTEGER, "
        "PRIMARY KEY (day, area)) WITHOUT ROWID;",
        DiskStep::transfer, where);
    staging_ = true;
    // Those kept in memory go first, in the order they came.
    std::vector<DayContribution> earlier = std::exchange(stagedInMemory_, {});
    stagedBytes_ = 0;
    for (const DayContribution& stretch : earlier) stageInTable(stretch, where);
  }
  if (!stagingStatements_) {
    stagingStatements_ = std::make_unique<StagingStatements>(path_, database_, where);
  }
  Statement& days = stagingStatements_->days;
  days.bind(1, std::int64_t{day.day}).bind(2, day.lines).bind(3, std::int64_t{day.whole});
  days.run();
  Statement& counts = stagingStatements_->counts;
  for (const AreaDayCounts& area : day.areas) {
    counts.bind(1, std::int64_t{day.day})
        .bind(2, std::string_view(area.area))
        .bind(3, area.exported)
        .bind(4, area.imported)
        .bind(5, area.duplicates);
    counts.run();
  }
}

void HistoryStore::dropStagedDays(const Where& where) {
  stagedInMemory_.clear();
  stagedBytes_ = 0;
  if (!staging_) return;
  execute(path_, database_, "DELETE FROM temp.staged_days; DELETE FROM temp.staged_counts;",
          DiskStep::transfer, where);
}

// The stretches of each day summed as the staging tables sum them: the
// lines added, whether the day is whole that of its first stretch, the
// exports added, and the imports and duplicates added where a stretch gives
// them; then the days in order and each day's areas in the byte order of
// their names, as the tables give them back.
void HistoryStore::addStagedInMemory(const Where& where) {
  std::vector<DayContribution> stretches = std::exchange(stagedInMemory_, {});
  stagedBytes_ = 0;
  std::stable_sort(
      stretches.begin(), stretches.end(),
      [](const DayContribution& a, const DayContribution& b) { return a.day < b.day; });
  auto addUp = [](std::optional<std::int64_t>& sum, const std::optional<std::int64_t>& more) {
    if (more) sum = sum.value_or(0) + *more;
  };
  DayStatements statements(path_, database_, where);
  std::vector<AreaDayCounts> rows;
  DayContribution day;
  for (std::size_t first = 0; first < stretches.size();) {
    std::size_t last = first;
    day.day = stretches[first].day;
    day.lines = 0;
    day.whole = stretches[first].whole;
    rows.clear();
    for (; last < stretches.size() && stretches[last].day == day.day; ++last) {
      day.lines += stretches[last].lines;
      for (AreaDayCounts& area : stretches[last].areas) rows.push_back(std::move(area));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const AreaDayCounts& a, const AreaDayCounts& b) {
      return a.area < b.area;
    });
    day.areas.clear();
    for (AreaDayCounts& row : rows) {
      if (!day.areas.empty() && day.areas.back().area == row.area) {
        AreaDayCounts& sum = day.areas.back();
        sum.exported += row.exported;
        addUp(sum.imported, row.imported);
        addUp(sum.duplicates, row.duplicates);
      } else {
        day.areas.push_back(std::move(row));
      }
    }
    addDayWith(statements, database_, day);
    first = last;
  }
}

void HistoryStore::addStagedDays(const Where& where) {
  if (!staging_) {
    addStagedInMemory(where);
    return;
  }
  Statement days(path_, database_, "SELECT day, lines, whole FROM temp.staged_days ORDER BY day",
                 where);
  Statement counts(path_, database_,
                   "SELECT area, exported, imported, duplicates FROM temp.staged_counts "
                   "WHERE day = ?1 ORDER BY area",
                   where);
  DayStatements statements(path_, database_, where);
  DayContribution day;
  while (days.step()) {
    day.day = static_cast<std::int32_t>(days.integer(0));
    day.lines = days.integer(1);
    day.whole = days.integer(2) != 0;
    day.areas.clear();
    counts.bind(1, std::int64_t{day.day});
    while (counts.step()) {
      day.areas.push_back(AreaDayCounts{counts.text(0), counts.integer(1),
                                        counts.optionalInteger(2), counts.optionalInteger(3)});
    }
    counts.reset();
    addDayWith(statements, database_, day);
  }
  days.reset();
  dropStagedDays(where);
}

void HistoryStore::commit(const Where& where) {
  if (!writing_ || !inTransaction_) failRun(FailureCode::illegalFunctionCall, where);
  const int result = sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) failStore(path_, database_, result, DiskStep::transfer, where);
  inTransaction_ = false;
}

std::vector<AreaHistory> HistoryStore::areaHistories(std::int32_t today, const Where& where) {
  std::vector<AreaHistory> areas;
  if (database_ == nullptr) return areas;
  std::unordered_map<std::int64_t, std::size_t> indexOf;
  Statement totals(path_, database_,
                   "SELECT a.id, a.name, t.exported, t.imported, t.duplicates, t.first_day, "
                   "t.last_day FROM area_totals t JOIN areas a ON a.id = t.area_id "
                   "ORDER BY a.name",
                   where);
  while (totals.step()) {
    AreaHistory area;
    area.area = totals.text(1);
    area.allTime = totals.integer(2);
    area.allTimeImported = totals.optionalInteger(3);
    area.allTimeDuplicates = totals.optionalInteger(4);
    if (auto first = totals.optionalInteger(5)) area.firstDay = static_cast<std::int32_t>(*first);
    if (auto last = totals.optionalInteger(6)) area.lastDay = static_cast<std::int32_t>(*last);
    area.last90.assign(dailyCountDays, 0);
    indexOf.emplace(totals.integer(0), areas.size());
    areas.push_back(std::move(area));
  }
  // The last year is read as daily counts from the month of the oldest of
  // the last 90 days onwards, as month totals for the whole months before
  // that, and as daily counts for the days of the year's first month that
  // lie inside the year.
  const std::int64_t oldest365 = std::int64_t{today} - 364;
  const std::int64_t oldest90 = std::int64_t{today} - (dailyCountDays - 1);
  Statement monthOf(path_, database_,
                    "SELECT CAST(julianday(?1, 'start of month') + 0.5 AS INTEGER)", where);
  const auto firstOfMonth = [&](std::int64_t day) {
    monthOf.bind(1, day);
    monthOf.step();
    const std::int64_t first = monthOf.integer(0);
    monthOf.reset();
    return first;
  };
  const std::int64_t recentFrom = firstOfMonth(oldest90);
  const std::int64_t monthsFrom =
      firstOfMonth(oldest365) == oldest365 ? oldest365 : firstOfMonth(firstOfMonth(oldest365) + 31);

  Statement days(path_, database_,
                 "SELECT day, area_id, exported FROM day_counts WHERE day BETWEEN ?1 AND ?2",
                 where);
  const auto readDays = [&](std::int64_t first, std::int64_t last) {
    days.bind(1, first).bind(2, last);
    while (days.step()) {
      const auto found = indexOf.find(days.integer(1));
      if (found == indexOf.end()) continue;
      AreaHistory& area = areas[found->second];
      const std::int64_t day = days.integer(0);
      const std::int64_t exported = days.integer(2);
      area.last365 += exported;
      if (day > today - 30) area.last30 += exported;
      if (day > today - 7) area.last7 += exported;
      if (day >= oldest90) area.last90[static_cast<std::size_t>(day - oldest90)] += exported;
    }
    days.reset();
  };
  readDays(recentFrom, today);
  readDays(oldest365, monthsFrom - 1);
  Statement months(path_, database_,
                   "SELECT area_id, exported FROM month_totals WHERE month >= ?1 AND month < ?2",
                   where);
  months.bind(1, monthsFrom).bind(2, recentFrom);
  while (months.step()) {
    const auto found = indexOf.find(months.integer(0));
    if (found != indexOf.end()) areas[found->second].last365 += months.integer(1);
  }
  return areas;
}

std::vector<DayTotal> HistoryStore::dailyTotals(std::int32_t first, std::int32_t last,
                                                const Where& where) {
  std::vector<DayTotal> totals;
  if (database_ == nullptr) return totals;
  Statement days(path_, database_,
                 "SELECT d.day, (SELECT coalesce(sum(c.exported), 0) FROM day_counts c "
                 "WHERE c.day = d.day) FROM days d WHERE d.day BETWEEN ?1 AND ?2 ORDER BY d.day",
                 where);
  days.bind(1, std::int64_t{first}).bind(2, std::int64_t{last});
  while (days.step()) {
    totals.push_back(DayTotal{static_cast<std::int32_t>(days.integer(0)), days.integer(1)});
  }
  return totals;
}

std::optional<StoreSpan> HistoryStore::span(const Where& where) {
  if (database_ == nullptr) return std::nullopt;
  Statement ends(path_, database_, "SELECT min(day), max(day) FROM days", where);
  if (!ends.step() || !ends.optionalInteger(0)) return std::nullopt;
  return StoreSpan{static_cast<std::int32_t>(ends.integer(0)),
                   static_cast<std::int32_t>(ends.integer(1))};
}

HistoryFigures HistoryStore::figures(std::int32_t today, const Where& where) {
  HistoryFigures figures;
  figures.today = today;
  figures.span = span(where);
  figures.areas = areaHistories(today, where);
  figures.daily = dailyTotals(today - (dailyCountDays - 1), today, where);
  return figures;
}

}  // namespace quorvex
