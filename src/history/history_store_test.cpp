#include "history/history_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/failure_assertions.hpp"
#include "testing/program_runner.hpp"

namespace quorvex {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using testing::failureRaisedBy;

constexpr std::int32_t today = 2461411;  // 2027-01-05

// An area's exports, from a log that records no imports.
AreaDayCounts ex(std::string area, std::int64_t exported) {
  return AreaDayCounts{std::move(area), exported, std::nullopt, std::nullopt};
}

DayContribution whole(std::int32_t day, std::int64_t lines, std::vector<AreaDayCounts> areas) {
  return DayContribution{day, lines, true, std::move(areas)};
}
DayContribution part(std::int32_t day, std::int64_t lines, std::vector<AreaDayCounts> areas) {
  return DayContribution{day, lines, false, std::move(areas)};
}

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs SQL on a store as a sysop's sqlite3 would, for setting up and
// looking at stores behind the component's back.
class RawStore {
 public:
  explicit RawStore(const fs::path& path) { sqlite3_open(path.c_str(), &database_); }
  ~RawStore() { sqlite3_close(database_); }
  RawStore(const RawStore&) = delete;
  RawStore& operator=(const RawStore&) = delete;

  void run(const std::string& sql) {
    char* message = nullptr;
    ASSERT_EQ(sqlite3_exec(database_, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message != nullptr ? message : "");
  }
  // Returns every row of the query as an "a|b|c" line (NULL as "-").
  std::string rows(const std::string& sql) {
    std::string text;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(database_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        if (column > 0) text += '|';
        const auto* value = sqlite3_column_text(statement, column);
        text += value != nullptr ? reinterpret_cast<const char*>(value) : "-";
      }
      text += '\n';
    }
    sqlite3_finalize(statement);
    return text;
  }

 private:
  sqlite3* database_ = nullptr;
};

// Everything a store holds, by date and area name.
std::string contents(const fs::path& path) {
  RawStore raw(path);
  return raw.rows("SELECT day, lines, whole FROM days ORDER BY day") + "--\n" +
         raw.rows(
             "SELECT date, area, exported, imported, duplicates FROM exports "
             "ORDER BY date, area") +
         "--\n" +
         raw.rows(
             "SELECT a.name, t.exported, t.imported, t.duplicates, t.first_day, t.last_day "
             "FROM area_totals t JOIN areas a ON a.id = t.area_id ORDER BY a.name");
}

void addRun(const fs::path& path, const std::vector<DayContribution>& days) {
  HistoryStore store = HistoryStore::openForRun(path);
  for (const DayContribution& day : days) store.addDay(day);
  store.commit();
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    directory_ = fs::temp_directory_path() /
                 ("history_store_test." + std::to_string(::getpid()) + "." +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(directory_);
    fs::create_directories(directory_);
    path_ = directory_ / "history.db";
  }
  void TearDown() override { fs::remove_all(directory_); }

  fs::path directory_;
  fs::path path_;
};

// A run after a rotation reads the same days again: the first run's counts
// remain, and the file is not even written again.
TEST_F(HistoryStoreTest, TheSameRunAgainChangesNothing) {
  const std::vector<DayContribution> run = {
      whole(today - 2, 7, {{"FIDO.GENERAL", 3, 5, 1}, {"LOCAL", 2, std::nullopt, std::nullopt}}),
      whole(today - 1, 2, {}), part(today, 4, {{"FIDO.GENERAL", 1, 0, 0}})};
  addRun(path_, run);
  const std::string expected =
      "2461409|7|1\n2461410|2|1\n2461411|4|0\n--\n"
      "2027-01-03|FIDO.GENERAL|3|5|1\n2027-01-03|LOCAL|2|-|-\n2027-01-05|FIDO.GENERAL|1|0|0\n--\n"
      "FIDO.GENERAL|4|5|1|2461409|2461411\nLOCAL|2|-|-|2461409|2461409\n";
  EXPECT_EQ(contents(path_), expected);
  const std::string bytes = fileBytes(path_);
  addRun(path_, run);
  addRun(path_, run);
  EXPECT_EQ(fileBytes(path_), bytes);
}

// How a day that a run read combines with the day the store holds: the
// rows of day 10 after a first and a second run.
TEST_F(HistoryStoreTest, AWholeDayReplacesAndAPartDayOnlyWithMoreLines) {
  constexpr std::int32_t day = today - 10;
  struct Case {
    const char* name = "";
    DayContribution first;
    DayContribution second;
    const char* rows = "";  // the day's counts after both runs
    const char* lines = "";
  };
  const Case cases[] = {
      {"part, then the whole day", part(day, 4, {ex("A", 1)}),
       whole(day, 9, {ex("A", 3), ex("B", 2)}), "A|3\nB|2\n", "9|1\n"},
      {"part, then a part with fewer lines", part(day, 9, {ex("A", 3), ex("B", 2)}),
       part(day, 4, {ex("A", 1)}), "A|3\nB|2\n", "9|0\n"},
      {"part, then a part with as many lines", part(day, 9, {ex("A", 3)}),
       part(day, 9, {ex("A", 4)}), "A|3\n", "9|0\n"},
      {"part, then a part with more lines", part(day, 4, {ex("A", 1), ex("B", 1)}),
       part(day, 9, {ex("A", 3)}), "A|3\n", "9|0\n"},
      {"whole, then a whole day with fewer lines", whole(day, 9, {ex("A", 3), ex("B", 2)}),
       whole(day, 5, {ex("B", 2)}), "B|2\n", "5|1\n"},
      {"whole, then a part with fewer lines", whole(day, 9, {ex("A", 3)}), part(day, 2, {}),
       "A|3\n", "9|1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    addRun(path_, {c.first});
    addRun(path_, {c.second});
    RawStore raw(path_);
    EXPECT_EQ(raw.rows("SELECT area, exported FROM exports ORDER BY area"), c.rows);
    EXPECT_EQ(raw.rows("SELECT lines, whole FROM days"), c.lines);
  }
}

// The days of a run staged as its scan finds them: a day whose dates come
// back adds to the run's first stretch of it (whether it is whole is that
// stretch's), a scan that starts again drops what it staged, and only the
// sums meet the store's rules. The same whether the stretches stay in
// memory, go to the temporary file at once, or move there midway.
TEST_F(HistoryStoreTest, StagedStretchesOfADayAddUpBeforeTheRules) {
  for (const std::size_t memory :
       {HistoryStore::defaultStagingMemory, std::size_t{0}, sizeof(DayContribution) + 300}) {
    SCOPED_TRACE(memory);
    std::filesystem::remove(path_);
    addRun(path_, {part(today - 5, 3, {ex("A", 9)}), whole(today - 4, 8, {ex("A", 1)})});
    HistoryStore store = HistoryStore::openForRun(path_);
    store.setStagingMemory(memory);
    store.stageDay(part(today - 6, 1, {ex("GONE", 5)}));
    store.dropStagedDays();
    store.stageDay(whole(today - 5, 2, {ex("A", 1), {"B", 2, 4, 1}}));
    store.stageDay(part(today - 4, 1, {ex("A", 1)}));
    store.stageDay(part(today - 5, 2, {ex("A", 2), {"B", 1, 1, 0}}));
    store.stageDay(part(today - 4, 1, {ex("C", 7)}));
    store.stageDay(part(today - 5, 0, {{"B", 0, std::nullopt, std::nullopt}}));
    store.addStagedDays();
    store.commit();
    RawStore raw(path_);
    // Day -5: 4 whole lines replace the 3 of a part; day -4: 2 lines of a
    // part do not replace 8 of the whole day.
    EXPECT_EQ(
        raw.rows("SELECT day - " + std::to_string(today) + ", lines, whole FROM days ORDER BY day"),
        "-5|4|1\n-4|8|1\n");
    EXPECT_EQ(raw.rows("SELECT date, area, exported, imported, duplicates FROM exports "
                       "ORDER BY date, area"),
              "2026-12-31|A|3|-|-\n2026-12-31|B|3|5|1\n2027-01-01|A|1|-|-\n");
  }
}

// Copies deleted since: the days no log holds keep their counts.
TEST_F(HistoryStoreTest, DaysNoLogHoldsKeepTheirCounts) {
  addRun(path_, {whole(today - 3, 5, {ex("A", 4)}), whole(today - 2, 5, {ex("A", 6)})});
  addRun(path_, {part(today - 1, 3, {ex("A", 1)}), part(today, 2, {ex("B", 2)})});
  RawStore raw(path_);
  EXPECT_EQ(raw.rows("SELECT date, area, exported FROM exports ORDER BY date"),
            "2027-01-02|A|4\n2027-01-03|A|6\n2027-01-04|A|1\n2027-01-05|B|2\n");
}

TEST_F(HistoryStoreTest, QueriesGiveThePeriodsAndTheEnds) {
  // A's exports on days chosen at the edges of every period.
  std::vector<DayContribution> days;
  const std::pair<int, std::int64_t> exports[] = {{0, 2},   {6, 3},    {7, 5},    {29, 7},
                                                  {30, 11}, {364, 13}, {365, 17}, {400, 19}};
  for (const auto& [back, count] : exports) {
    days.push_back(whole(today - back, 1, {{"A", count, 1, std::nullopt}}));
  }
  days.push_back(whole(today - 1, 3, {{"B", 0, 4, 2}}));
  addRun(path_, days);
  {
    HistoryStore store = HistoryStore::openToRead(path_);
    const std::vector<AreaHistory> areas = store.areaHistories(today);
    ASSERT_EQ(areas.size(), 2U);
    const AreaHistory& a = areas[0];
    EXPECT_EQ(a.area, "A");
    EXPECT_EQ(a.last7, 2 + 3);
    EXPECT_EQ(a.last30, 2 + 3 + 5 + 7);
    EXPECT_EQ(a.last365, 2 + 3 + 5 + 7 + 11 + 13);
    EXPECT_EQ(a.allTime, 77);
    EXPECT_EQ(a.allTimeImported, 8);
    EXPECT_EQ(a.allTimeDuplicates, std::nullopt);
    EXPECT_EQ(a.firstDay, today - 400);
    EXPECT_EQ(a.lastDay, today);
    std::vector<std::int64_t> last90(dailyCountDays, 0);
    last90[89] = 2;
    last90[83] = 3;
    last90[82] = 5;
    last90[60] = 7;
    last90[59] = 11;
    EXPECT_EQ(a.last90, last90);
    // B has imports and duplicates but no exports: no day with exports.
    EXPECT_EQ(areas[1].allTime, 0);
    EXPECT_EQ(areas[1].allTimeImported, 4);
    EXPECT_EQ(areas[1].firstDay, std::nullopt);
    EXPECT_EQ(store.dailyTotals(today - 7, today - 1),
              (std::vector<DayTotal>{{today - 7, 5}, {today - 6, 3}, {today - 1, 0}}));
    EXPECT_EQ(store.span(), (StoreSpan{today - 400, today}));
    // What the outputs are given: the same, with the held days of the last 90.
    const HistoryFigures figures = store.figures(today);
    EXPECT_EQ(figures.today, today);
    EXPECT_EQ(figures.span, (StoreSpan{today - 400, today}));
    EXPECT_EQ(figures.areas.size(), 2U);
    EXPECT_EQ(figures.daily, (std::vector<DayTotal>{{today - 30, 11},
                                                    {today - 29, 7},
                                                    {today - 7, 5},
                                                    {today - 6, 3},
                                                    {today - 1, 0},
                                                    {today, 2}}));
  }
  // The first and the last day with exports lose them.
  addRun(path_, {whole(today, 1, {ex("A", 0)}), whole(today - 400, 1, {})});
  HistoryStore store = HistoryStore::openToRead(path_);
  const AreaHistory a = store.areaHistories(today)[0];
  EXPECT_EQ(a.allTime, 77 - 2 - 19);
  EXPECT_EQ(a.firstDay, today - 365);
  EXPECT_EQ(a.lastDay, today - 6);
}

// The periods come from month totals and days together; the plain sums of
// the stored days are their reference, on days that runs replaced since,
// for days of the year at every edge of a month.
TEST_F(HistoryStoreTest, TheFiguresOfEveryAreaAreThePlainSumsOfTheirDays) {
  std::mt19937 random(29);
  const auto dayOf = [&](const char* date) {
    RawStore raw(path_);
    return std::stoi(raw.rows(std::string("SELECT CAST(julianday('") + date + "') + 0.5 AS INT)"));
  };
  const auto randomDay = [&](std::int32_t day) {
    DayContribution contribution = whole(day, 100, {});
    for (int area = 0; area < 12; ++area) {
      if (random() % 3 == 0) continue;
      contribution.areas.push_back(
          ex("AREA." + std::to_string(area), static_cast<std::int64_t>(random() % 20)));
    }
    return contribution;
  };
  addRun(path_, {});
  const std::int32_t first = dayOf("2024-09-10");
  const std::int32_t last = dayOf("2027-01-08");
  std::vector<DayContribution> run;
  for (std::int32_t day = first; day <= last; ++day) run.push_back(randomDay(day));
  addRun(path_, run);
  run.clear();
  for (int n = 0; n < 200; ++n) run.push_back(randomDay(first + static_cast<int>(random() % 850)));
  addRun(path_, run);

  for (const char* date : {"2027-01-05", "2026-03-01", "2026-02-28", "2026-12-31", "2026-06-29"}) {
    SCOPED_TRACE(date);
    const std::int32_t day = dayOf(date);
    RawStore raw(path_);
    const auto sum = [&](const std::string& area, std::int64_t from, std::int64_t to) {
      return std::stoll(raw.rows(
          "SELECT coalesce(sum(c.exported), 0) FROM day_counts c JOIN areas a ON a.id = c.area_id "
          "WHERE a.name = '" +
          area + "' AND c.day BETWEEN " + std::to_string(from) + " AND " + std::to_string(to)));
    };
    HistoryStore store = HistoryStore::openToRead(path_);
    const std::vector<AreaHistory> areas = store.areaHistories(day);
    ASSERT_EQ(areas.size(), 12U);
    for (const AreaHistory& area : areas) {
      SCOPED_TRACE(area.area);
      EXPECT_EQ(area.last7, sum(area.area, day - 6, day));
      EXPECT_EQ(area.last30, sum(area.area, day - 29, day));
      EXPECT_EQ(area.last365, sum(area.area, day - 364, day));
      EXPECT_EQ(area.allTime, sum(area.area, 0, last));
      for (int back = 0; back < dailyCountDays; ++back) {
        EXPECT_EQ(area.last90[static_cast<std::size_t>(dailyCountDays - 1 - back)],
                  sum(area.area, day - back, day - back));
      }
      const std::string ends = raw.rows(
          "SELECT min(c.day), max(c.day) FROM day_counts c JOIN areas a ON a.id = c.area_id "
          "WHERE a.name = '" +
          area.area + "' AND c.exported > 0");
      EXPECT_EQ(std::to_string(*area.firstDay) + "|" + std::to_string(*area.lastDay) + "\n", ends);
    }
  }
}

TEST_F(HistoryStoreTest, AStoreOpenedToReadIsNeverWritten) {
  {
    HistoryStore missing = HistoryStore::openToRead(path_);
    EXPECT_TRUE(missing.areaHistories(today).empty());
    EXPECT_EQ(missing.span(), std::nullopt);
  }
  EXPECT_FALSE(fs::exists(path_));
  addRun(path_, {whole(today, 1, {ex("A", 1)})});
  const std::string bytes = fileBytes(path_);
  {
    HistoryStore store = HistoryStore::openToRead(path_);
    EXPECT_EQ(store.areaHistories(today).size(), 1U);
    EXPECT_EQ(testing::failureCodeOf([&] { store.addDay(whole(today, 2, {})); }),
              FailureCode::illegalFunctionCall);
  }
  EXPECT_EQ(fileBytes(path_), bytes);
  EXPECT_FALSE(fs::exists(path_.string() + "-journal"));
}

// A dry run that lasts keeps no run from committing.
TEST_F(HistoryStoreTest, AStoreOpenedToReadHoldsNoLock) {
  addRun(path_, {whole(today - 1, 1, {ex("A", 1)})});
  HistoryStore reader = HistoryStore::openToRead(path_);
  EXPECT_EQ(reader.areaHistories(today).at(0).allTime, 1);
  {
    HistoryStore store = HistoryStore::openForRun(path_, milliseconds(50));
    store.addDay(whole(today, 1, {ex("A", 2)}));
    store.commit();
  }
  EXPECT_EQ(reader.areaHistories(today).at(0).allTime, 3);
}

// A second run waits for the first and then reads what it committed: its
// part of the day, with fewer lines than the first saw, is kept out.
TEST_F(HistoryStoreTest, TwoRunsWaitForEachOther) {
  HistoryStore first = HistoryStore::openForRun(path_);
  first.addDay(part(today, 10, {ex("A", 4)}));
  std::optional<RunFailure> secondFailure;
  std::atomic<bool> secondDone = false;
  std::thread second([&] {
    secondFailure = failureRaisedBy([&] {
      HistoryStore store = HistoryStore::openForRun(path_, std::chrono::seconds(30));
      store.addDay(part(today, 6, {ex("A", 9)}));
      store.addDay(whole(today - 1, 1, {ex("B", 1)}));
      store.commit();
    });
    secondDone = true;
  });
  // Give the second run time to reach the lock; it must still be waiting.
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_FALSE(secondDone);
  first.commit();
  second.join();
  EXPECT_FALSE(secondFailure.has_value());
  EXPECT_EQ(RawStore(path_).rows("SELECT date, area, exported FROM exports ORDER BY date"),
            "2027-01-04|B|1\n2027-01-05|A|4\n");
}

TEST_F(HistoryStoreTest, AStoreHeldTooLongFailsNamingIt) {
  addRun(path_, {whole(today - 1, 1, {ex("A", 1)})});
  const std::string before = contents(path_);
  {
    HistoryStore holder = HistoryStore::openForRun(path_);
    holder.addDay(whole(today, 1, {ex("A", 5)}));
    const std::optional<RunFailure> failure = failureRaisedBy(
        [&] { HistoryStore store = HistoryStore::openForRun(path_.string(), milliseconds(50)); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), FailureCode::permissionDenied);
    EXPECT_EQ(failure->subject().pathAsWritten, path_.string());
    EXPECT_EQ(failure->subject().reason, "held by another run");
  }  // the holder ends without a commit
  EXPECT_EQ(contents(path_), before);
}

// A store that cannot be used fails the run, the dry run and the check,
// and is left as it was.
TEST_F(HistoryStoreTest, ADamagedOrLaterStoreFailsWithNothingChanged) {
  struct Case {
    const char* name;
    void (*spoil)(const fs::path&);
    FailureCode code;
  };
  const Case cases[] = {
      {"bytes flipped in the day table's page",
       [](const fs::path& path) {
         int page = 0;
         {
           RawStore raw(path);
           page =
               std::stoi(raw.rows("SELECT rootpage FROM sqlite_schema "
                                  "WHERE name = 'day_counts'"));
         }
         std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(static_cast<std::streamoff>(page - 1) * 4096);
         file.write("\x55\xAA\x55\xAA\x55\xAA\x55\xAA", 8);
       },
       FailureCode::deviceIoError},
      {"not a database",
       [](const fs::path& path) {
         std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
       },
       FailureCode::deviceIoError},
      {"a later schema version",
       [](const fs::path& path) {
         RawStore(path).run("PRAGMA user_version = " + std::to_string(historySchemaVersion + 1));
       },
       FailureCode::badFileMode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path_);
    std::vector<AreaDayCounts> areas;
    for (int n = 0; n < 50; ++n) areas.push_back(ex("AREA." + std::to_string(n), n));
    addRun(path_, {whole(today - 1, 50, areas)});
    c.spoil(path_);
    const std::string bytes = fileBytes(path_);
    // A run, a dry run, and the check of every page.
    const std::function<void()> uses[] = {
        [&] {
          HistoryStore store = HistoryStore::openForRun(path_);
          store.addDay(whole(today, 1, {ex("AREA.1", 2)}));
        },
        [&] { HistoryStore::openToRead(path_).areaHistories(today); },
        [&] { HistoryStore::checkWhole(path_); }};
    for (const auto& use : uses) {
      const std::optional<RunFailure> failure = failureRaisedBy(use);
      ASSERT_TRUE(failure.has_value());
      EXPECT_EQ(failure->code(), c.code);
      EXPECT_EQ(failure->subject().pathAsWritten, path_.string());
      EXPECT_FALSE(failure->subject().reason.empty());
    }
    EXPECT_EQ(fileBytes(path_), bytes);
  }
}

// Damage in the oldest days, which a daily run never reads, is found by the
// check of every page.
TEST_F(HistoryStoreTest, TheCheckOfEveryPageFindsDamageInOldDays) {
  std::vector<DayContribution> run;
  for (int back = 400; back >= 0; --back) {
    run.push_back(whole(today - back, 3, {ex("AREA.ONE", back), ex("AREA.TWO", 1)}));
  }
  addRun(path_, run);
  EXPECT_NO_THROW(HistoryStore::checkWhole(path_));
  int page = 0;
  {
    RawStore raw(path_);
    page =
        std::stoi(raw.rows("SELECT pageno FROM dbstat WHERE name = 'day_counts' "
                           "AND pagetype = 'leaf' ORDER BY path LIMIT 1"));
  }
  {
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(page - 1) * 4096);
    file.write("\x55\xAA\x55\xAA\x55\xAA\x55\xAA", 8);
  }
  const std::string bytes = fileBytes(path_);
  EXPECT_FAILS_WITH(HistoryStore::checkWhole(path_), FailureCode::deviceIoError);
  EXPECT_EQ(fileBytes(path_), bytes);
}

// A store of the first schema, which had no totals: read as it is, then
// brought up to date by a run.
TEST_F(HistoryStoreTest, AnOlderStoreIsMigratedForward) {
  {
    RawStore raw(path_);
    raw.run(R"sql(
      CREATE TABLE areas (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
      CREATE TABLE days (day INTEGER PRIMARY KEY, lines INTEGER NOT NULL, whole INTEGER NOT NULL);
      CREATE TABLE day_counts (day INTEGER NOT NULL, area_id INTEGER NOT NULL,
        exported INTEGER NOT NULL, imported INTEGER, duplicates INTEGER,
        PRIMARY KEY (day, area_id)) WITHOUT ROWID;
      CREATE VIEW exports AS
        SELECT date(c.day) AS date, a.name AS area, c.exported, c.imported, c.duplicates
        FROM day_counts c JOIN areas a ON a.id = c.area_id;
      INSERT INTO areas VALUES (1, 'A'), (2, 'B');
      INSERT INTO days VALUES (2461400, 5, 1), (2461401, 5, 1);
      INSERT INTO day_counts VALUES (2461400, 1, 3, NULL, NULL), (2461401, 1, 0, NULL, NULL),
        (2461401, 2, 6, NULL, NULL);
      PRAGMA user_version = 1;)sql");
  }
  const std::string bytes = fileBytes(path_);
  {
    HistoryStore store = HistoryStore::openToRead(path_);
    const std::vector<AreaHistory> areas = store.areaHistories(today);
    ASSERT_EQ(areas.size(), 2U);
    EXPECT_EQ(areas[0].allTime, 3);
    EXPECT_EQ(areas[0].lastDay, 2461400);
    EXPECT_EQ(areas[1].allTime, 6);
  }
  EXPECT_EQ(fileBytes(path_), bytes);
  addRun(path_, {whole(2461401, 6, {ex("A", 2), ex("B", 6)})});
  EXPECT_EQ(RawStore(path_).rows("PRAGMA user_version"),
            std::to_string(historySchemaVersion) + "\n");
  EXPECT_EQ(contents(path_),
            "2461400|5|1\n2461401|6|1\n--\n"
            "2026-12-25|A|3|-|-\n2026-12-26|A|2|-|-\n2026-12-26|B|6|-|-\n--\n"
            "A|5|-|-|2461400|2461401\nB|6|-|-|2461401|2461401\n");
}

// The disk fills while the run's changes are written: the run fails with
// a full disk and the store holds what it held.
TEST_F(HistoryStoreTest, AFullDiskLeavesTheOldStore) {
  const fs::path small = directory_ / "small";
  fs::create_directories(small);
  const std::string said = testing::inSmallFileSystem(small, "size=256k", [&]() -> std::string {
    const fs::path path = small / "history.db";
    addRun(path, {whole(today - 1, 1, {ex("A", 1)})});
    const std::string before = contents(path);
    {
      std::ofstream filler(small / "filler", std::ios::binary);
      const std::string block(4096, 'f');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
        filler.flush();
      }
    }
    std::vector<AreaDayCounts> areas;
    for (int n = 0; n < 3000; ++n) areas.push_back(ex("AREA.NUMBER." + std::to_string(n), n));
    const std::optional<RunFailure> failure = failureRaisedBy([&] {
      HistoryStore store = HistoryStore::openForRun(path);
      store.addDay(whole(today, 3000, areas));
      store.commit();
    });
    if (!failure) return "no failure";
    if (failure->code() != FailureCode::diskFull) {
      return "failure " + std::to_string(failureNumber(failure->code()));
    }
    fs::remove(small / "filler");
    return contents(path) == before ? "kept" : "changed:\n" + contents(path);
  });
  if (said == "refused") GTEST_SKIP() << "no tmpfs mounts here (needs root or a user namespace)";
  EXPECT_EQ(said, "kept");
}

}  // namespace
}  // namespace quorvex
