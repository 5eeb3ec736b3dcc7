// Whole runs with --history: the store against the lines written each day,
// through the sequences that make other tools count twice or lose days
// (the same logs again, nightly rotations of three kinds with copies
// deleted, runs in the middle of a day, backups and damaged copies, an
// import of every copy), and the store's refusals, each of which must end
// the run before any output is replaced and leave the store as it was.
#include <sqlite3.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/gzipped.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Day 1 of the tests' boards is 20 November 2026.
std::chrono::year_month_day dateOf(int day) {
  return std::chrono::year_month_day(
      std::chrono::sys_days(std::chrono::year(2026) / std::chrono::November / 20) +
      std::chrono::days(day - 1));
}
std::string twoDigits(unsigned value) {
  return std::string(1, static_cast<char>('0' + value / 10 % 10)) +
         static_cast<char>('0' + value % 10);
}
// 2026-11-20
std::string isoDate(int day) {
  const auto date = dateOf(day);
  return std::to_string(static_cast<int>(date.year())) + "-" +
         twoDigits(static_cast<unsigned>(date.month())) + "-" +
         twoDigits(static_cast<unsigned>(date.day()));
}
// 11-20-26, as the log writes it
std::string logDate(int day) {
  const auto date = dateOf(day);
  return twoDigits(static_cast<unsigned>(date.month())) + "-" +
         twoDigits(static_cast<unsigned>(date.day())) + "-" +
         twoDigits(static_cast<unsigned>(static_cast<int>(date.year()) % 100));
}

// A day's lines: two mail runs that share a time in the morning, one in the
// evening.
std::string morningOf(int day) {
  return logDate(day) + " 06:00 Mail run\r\nMessages exported : " + std::to_string(day % 5 + 1) +
         " in GENERAL\r\nMessages exported : " + std::to_string(day % 3) + " in NETMAIL\r\n" +
         logDate(day) + " 06:00 Mail run\r\nMessages exported : 2 in GENERAL\r\n";
}
std::string eveningOf(int day) {
  return logDate(day) + " 18:00 Mail run\r\nMessages exported : " + std::to_string(day) +
         " in LINUX\r\n";
}
std::string linesOf(int day) {
  return morningOf(day) + eveningOf(day);
}

// What the store holds of a day.
struct StoredDay {
  std::int64_t lines = 0;
  bool whole = false;
  std::map<std::string, std::int64_t> exports;
  friend bool operator==(const StoredDay&, const StoredDay&) = default;
};
using Stored = std::map<std::string, StoredDay>;  // by ISO date

StoredDay expectedDay(int day) {
  return {3, false, {{"GENERAL", day % 5 + 3}, {"NETMAIL", day % 3}, {"LINUX", day}}};
}

Stored storedIn(const fs::path& store) {
  Stored stored;
  sqlite3* database = nullptr;
  if (sqlite3_open_v2(store.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(database);
    ADD_FAILURE() << "cannot open " << store;
    return stored;
  }
  const auto each = [&](const char* sql, auto&& row) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(database);
      return;
    }
    while (sqlite3_step(statement) == SQLITE_ROW) row(statement);
    sqlite3_finalize(statement);
  };
  const auto text = [](sqlite3_stmt* statement, int column) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
  };
  each("SELECT date(day), lines, whole FROM days", [&](sqlite3_stmt* row) {
    StoredDay& day = stored[text(row, 0)];
    day.lines = sqlite3_column_int64(row, 1);
    day.whole = sqlite3_column_int64(row, 2) != 0;
  });
  each("SELECT date, area, exported FROM exports", [&](sqlite3_stmt* row) {
    stored[text(row, 0)].exports[text(row, 1)] = sqlite3_column_int64(row, 2);
  });
  sqlite3_close(database);
  return stored;
}

std::string readBytes(const fs::path& path) {
  std::error_code error;
  std::string bytes(static_cast<std::size_t>(fs::file_size(path, error)), '\0');
  if (error) return {};
  std::ifstream(path, std::ios::binary)
      .read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

enum class Rotation : std::uint8_t { numberedGzip, dated, copyTruncate };

// A board whose log is logs/mail.log, with a window of 7 days.
class Board {
 public:
  Board() : dir_(memoryBackedBase()) {
    fs::create_directory(logs());
    dir_.write("QUORVEX.CFG", configText("logs/mail.log", "B.TXT", "B.ANS", "7"));
    writeBytes(log(), "");
  }
  fs::path path() const { return dir_.path(); }
  fs::path logs() const { return dir_.path() / "logs"; }
  fs::path log() const { return logs() / "mail.log"; }
  fs::path store() const { return dir_.path() / "h.db"; }
  void append(const std::string& bytes) const {
    std::ofstream(log(), std::ios::binary | std::ios::app) << bytes;
  }

  // A run on the day at the time, with the store and the further arguments.
  ProgramOptions optionsFor(int day, const std::string& time,
                            std::vector<std::string> arguments = {}) const {
    ProgramOptions options;
    options.fakeDate = isoDate(day);
    options.environment = {"FAKETIME=@" + isoDate(day) + " " + time};
    options.arguments = "--history=h.db";
    options.furtherArguments = std::move(arguments);
    return options;
  }
  ProgramRun run(int day, const std::string& time, std::vector<std::string> arguments = {}) const {
    ProgramRun run = runProgram(path(), optionsFor(day, time, std::move(arguments)));
    EXPECT_EQ(run.exitStatus, 0) << "day " << day << " " << time << ": " << run.standardError;
    return run;
  }

  // The rotation after the last run of a day, before the first line of
  // `day`, keeping 10 copies (logrotate's rotate 10).
  void rotate(Rotation rotation, int day) const {
    const auto numbered = [&](int k, bool gzip) {
      return logs() / ("mail.log." + std::to_string(k) + (gzip ? ".gz" : ""));
    };
    switch (rotation) {
      case Rotation::numberedGzip:
        // delaycompress: the newest copy stays plain.
        fs::remove(numbered(10, true));
        for (int k = 9; k >= 2; --k) {
          if (fs::exists(numbered(k, true))) fs::rename(numbered(k, true), numbered(k + 1, true));
        }
        if (fs::exists(numbered(1, false))) {
          writeBytes(numbered(2, true), gzipped(readBytes(numbered(1, false))));
          fs::remove(numbered(1, false));
        }
        fs::rename(log(), numbered(1, false));
        writeBytes(log(), "");
        break;
      case Rotation::dated: {
        const std::string date = isoDate(day);
        const std::string stamp = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
        fs::rename(log(), logs() / ("mail.log-" + stamp));
        std::vector<fs::path> copies;
        for (const auto& entry : fs::directory_iterator(logs())) {
          if (entry.path().filename().string().starts_with("mail.log-")) {
            copies.push_back(entry.path());
          }
        }
        std::sort(copies.begin(), copies.end());
        for (std::size_t i = 0; i + 10 < copies.size(); ++i) fs::remove(copies[i]);
        writeBytes(log(), "");
        break;
      }
      case Rotation::copyTruncate:
        fs::remove(numbered(10, false));
        for (int k = 9; k >= 1; --k) {
          if (fs::exists(numbered(k, false)))
            fs::rename(numbered(k, false), numbered(k + 1, false));
        }
        fs::copy_file(log(), numbered(1, false));
        fs::resize_file(log(), 0);
        break;
    }
  }

 private:
  TempDirectory dir_;
};

// Every day's counts equal the lines written that day, after 40 days of
// a run at noon and one at the day's end, each night rotated, the copies
// past the tenth deleted.
TEST(HistoryRuns, FortyNightlyRotationsKeepEveryDayOnce) {
  const Rotation rotations[] = {Rotation::numberedGzip, Rotation::dated, Rotation::copyTruncate};
  std::vector<std::thread> boards;
  for (const Rotation rotation : rotations) {
    boards.emplace_back([rotation] {
      SCOPED_TRACE("rotation " + std::to_string(static_cast<int>(rotation)));
      const Board board;
      for (int day = 1; day <= 40; ++day) {
        if (day > 1) board.rotate(rotation, day);
        board.append(morningOf(day));
        board.run(day, "12:00:00");
        board.append(eveningOf(day));
        board.run(day, "23:00:00");
      }
      const Stored stored = storedIn(board.store());
      ASSERT_EQ(stored.size(), 40U);
      for (int day = 1; day <= 40; ++day) {
        StoredDay expected = expectedDay(day);
        // The first day began the oldest file ever read; the last is today.
        expected.whole = day != 1 && day != 40;
        EXPECT_EQ(stored.at(isoDate(day)), expected) << isoDate(day);
      }
    });
  }
  for (std::thread& board : boards) board.join();
}

// The same logs read again, and a backup copy beside them, change nothing:
// not one byte of the store.
TEST(HistoryRuns, TheSameLogsAgainLeaveTheStoreAsItWas) {
  const Board board;
  for (int day = 1; day <= 5; ++day) {
    if (day > 1) board.rotate(Rotation::numberedGzip, day);
    board.append(linesOf(day));
  }
  board.run(5, "23:00:00");
  const std::string first = readBytes(board.store());
  board.run(5, "23:00:00");
  EXPECT_TRUE(readBytes(board.store()) == first) << "the store changed";
  board.run(5, "23:30:00");
  EXPECT_TRUE(readBytes(board.store()) == first) << "the store changed";
  // A copy of the newest copy under an older name is no rotated copy.
  fs::copy_file(board.logs() / "mail.log.1", board.logs() / "mail.log.7");
  const ProgramRun withBackup = board.run(5, "23:45:00");
  EXPECT_THAT(withBackup.standardError, HasSubstr("a backup?"));
  EXPECT_TRUE(readBytes(board.store()) == first) << "the store changed";
  // Days 1 and 2 are older than the window's copies; all five are kept.
  const Stored stored = storedIn(board.store());
  ASSERT_EQ(stored.size(), 5U);
  for (int day = 1; day <= 5; ++day) {
    EXPECT_EQ(stored.at(isoDate(day)).exports, expectedDay(day).exports) << day;
  }
}

// A damaged copy is left out with its older copies: the store keeps what
// it had for their days.
TEST(HistoryRuns, ADamagedCopyLeavesItsDaysAsTheyWere) {
  const Board board;
  for (int day = 1; day <= 6; ++day) {
    if (day > 1) board.rotate(Rotation::numberedGzip, day);
    board.append(linesOf(day));
    board.run(day, "23:00:00");
  }
  const Stored before = storedIn(board.store());
  std::string damaged = readBytes(board.logs() / "mail.log.3.gz");
  damaged[damaged.size() / 2] ^= 0x55;
  damaged[damaged.size() / 2 + 1] ^= 0x55;
  writeBytes(board.logs() / "mail.log.3.gz", damaged);
  const ProgramRun run = board.run(6, "23:30:00");
  EXPECT_THAT(run.standardError, HasSubstr("mail.log.3.gz"));
  EXPECT_EQ(storedIn(board.store()), before);
}

// --history-import on 40 copies fills the store with every day, and the
// outputs are those of a run without it; the daily runs after it go on.
TEST(HistoryRuns, AnImportOfFortyCopiesThenDailyRuns) {
  const Board board;
  for (int day = 1; day <= 40; ++day) {
    const int k = 41 - day;
    const std::string name = "mail.log." + std::to_string(k);
    if (k == 1) {
      writeBytes(board.logs() / name, linesOf(day));
    } else {
      writeBytes(board.logs() / (name + ".gz"), gzipped(linesOf(day)));
    }
  }
  board.append(morningOf(41));
  ProgramOptions without = board.optionsFor(41, "12:00:00");
  without.arguments = "--history=other.db";
  const ProgramRun plainRun = runProgram(board.path(), without);
  ASSERT_EQ(plainRun.exitStatus, 0) << plainRun.standardError;
  const std::string plain = readBytes(board.path() / "B.TXT");
  const std::string ansi = readBytes(board.path() / "B.ANS");
  const ProgramRun imported = board.run(41, "12:00:00", {"--history-import"});
  EXPECT_EQ(imported.standardOutput, plainRun.standardOutput);
  EXPECT_EQ(imported.standardError, plainRun.standardError);
  EXPECT_EQ(readBytes(board.path() / "B.TXT"), plain);
  EXPECT_EQ(readBytes(board.path() / "B.ANS"), ansi);
  Stored stored = storedIn(board.store());
  ASSERT_EQ(stored.size(), 41U);
  for (int day = 2; day <= 40; ++day) {
    StoredDay expected = expectedDay(day);
    expected.whole = true;
    EXPECT_EQ(stored.at(isoDate(day)), expected) << isoDate(day);
  }
  EXPECT_EQ(stored.at(isoDate(41)).lines, 2);

  board.append(eveningOf(41));
  board.run(41, "23:00:00");
  for (int day = 42; day <= 44; ++day) {
    board.rotate(Rotation::numberedGzip, day);
    board.append(linesOf(day));
    board.run(day, "23:00:00");
  }
  stored = storedIn(board.store());
  ASSERT_EQ(stored.size(), 44U);
  for (int day = 1; day <= 44; ++day) {
    EXPECT_EQ(stored.at(isoDate(day)).exports, expectedDay(day).exports) << isoDate(day);
  }
}

// An import of more copies than a run could hold open at once: every day of
// every copy, plain or gzipped, is stored as it was written.
TEST(HistoryRuns, AnImportOfSixHundredCopiesStoresEveryDay) {
  const Board board;
  constexpr int copies = 600;
  for (int day = 1; day <= copies; ++day) {
    const std::string name = "mail.log." + std::to_string(copies + 1 - day);
    if (day % 4 == 0) {
      writeBytes(board.logs() / (name + ".gz"), gzipped(linesOf(day)));
    } else {
      writeBytes(board.logs() / name, linesOf(day));
    }
  }
  board.append(linesOf(copies + 1));
  const ProgramRun run = board.run(copies + 1, "23:00:00", {"--history-import"});
  EXPECT_EQ(run.standardError, "");
  const Stored stored = storedIn(board.store());
  ASSERT_EQ(stored.size(), static_cast<std::size_t>(copies + 1));
  for (int day = 1; day <= copies + 1; ++day) {
    EXPECT_EQ(stored.at(isoDate(day)).exports, expectedDay(day).exports) << isoDate(day);
    EXPECT_EQ(stored.at(isoDate(day)).lines, 3) << isoDate(day);
  }
}

// A rotation while the import reads the older copies, made before each of
// its steps on them in turn (as it lists them and as it reads them): every
// day is stored once, as it was written, and only the days of a copy
// deleted before it was read are missing.
TEST(HistoryRuns, ARotationDuringTheImportCountsEveryDayOnce) {
  constexpr int copies = 30;
  struct Change {
    const char* name;
    bool oldestDeleted;
  };
  for (const Change change :
       {Change{"every copy renamed one on", false}, Change{"the oldest copy deleted", true}}) {
    SCOPED_TRACE(change.name);
    bool heldOnce = false;
    for (int step = 1;; ++step) {
      ASSERT_LT(step, 300) << "the run never ends without reaching the hold";
      const Board board;
      const auto numbered = [&](int k) { return board.logs() / ("mail.log." + std::to_string(k)); };
      for (int day = 1; day <= copies; ++day) writeBytes(numbered(copies + 1 - day), linesOf(day));
      board.append(linesOf(copies + 1));
      // Copies 25 to 29 are read for the history alone.
      const HeldRun held = runProgramHeld(
          board.path(), board.optionsFor(copies + 1, "23:00:00", {"--history-import"}),
          {(board.logs() / "mail.log.2[5-9]").string(), step}, [&](const std::string&) {
            if (change.oldestDeleted) {
              fs::remove(numbered(copies));
              return;
            }
            for (int k = copies; k >= 1; --k) fs::rename(numbered(k), numbered(k + 1));
            fs::rename(board.log(), numbered(1));
            writeBytes(board.log(), "");
          });
      if (held.heldStep.empty()) break;
      heldOnce = true;
      SCOPED_TRACE("held before step " + std::to_string(step) + ": " + held.heldStep);
      ASSERT_EQ(held.run.exitStatus, 0) << held.run.standardError;
      const Stored stored = storedIn(board.store());
      const bool firstDayKept = stored.contains(isoDate(1));
      EXPECT_TRUE(firstDayKept || change.oldestDeleted);
      EXPECT_EQ(stored.size(), static_cast<std::size_t>(copies + (firstDayKept ? 1 : 0)));
      for (int day = 1; day <= copies + 1; ++day) {
        if (day == 1 && !firstDayKept) continue;
        ASSERT_TRUE(stored.contains(isoDate(day))) << isoDate(day);
        EXPECT_EQ(stored.at(isoDate(day)).exports, expectedDay(day).exports) << isoDate(day);
        EXPECT_EQ(stored.at(isoDate(day)).lines, 3) << isoDate(day);
      }
    }
    EXPECT_TRUE(heldOnce);
  }
}

// The outputs a test writes beforehand, to see that a refused run replaced
// none of them.
void writeOldOutputs(const Board& board) {
  for (const char* name : {"B.TXT", "B.ANS", "NOTUSED.LST"}) {
    writeBytes(board.path() / name, "old\r\n");
  }
}
void expectOldOutputs(const Board& board) {
  for (const char* name : {"B.TXT", "B.ANS", "NOTUSED.LST"}) {
    EXPECT_EQ(readBytes(board.path() / name), "old\r\n") << name;
  }
}

// A second run on the store waits for the first: held with the store's
// write lock, the first keeps a run that waits a short time out, and one
// that waits the usual minute goes on once the first is done.
TEST(HistoryRuns, TwoRunsAtOnceWaitForEachOther) {
  const Board board;
  board.append(linesOf(1));
  board.run(1, "23:00:00");
  board.append(linesOf(2));
  // The first change of the store opens its journal, the write lock held.
  const StepHold hold{"*/h.db-journal", 1};
  std::atomic<bool> waitingDone = false;
  std::thread waiting;
  const HeldRun first =
      runProgramHeld(board.path(), board.optionsFor(2, "23:00:00"), hold, [&](const std::string&) {
        ProgramOptions impatient = board.optionsFor(2, "23:00:00");
        impatient.environment.push_back("QUORVEX_STORE_WAIT_MS=200");
        const ProgramRun refused = runProgram(board.path(), impatient);
        EXPECT_EQ(refused.exitStatus, 70);
        EXPECT_THAT(refused.standardError, HasSubstr("held by another run"));
        waiting = std::thread([&] {
          const ProgramRun second = runProgram(board.path(), board.optionsFor(2, "23:00:00"));
          EXPECT_EQ(second.exitStatus, 0) << second.standardError;
          waitingDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_FALSE(waitingDone) << "the second run did not wait";
      });
  EXPECT_EQ(first.heldStep.empty(), false);
  EXPECT_EQ(first.run.exitStatus, 0) << first.run.standardError;
  waiting.join();
  EXPECT_TRUE(waitingDone);
  const Stored stored = storedIn(board.store());
  ASSERT_EQ(stored.size(), 2U);
  EXPECT_EQ(stored.at(isoDate(2)).exports, expectedDay(2).exports);
}

// The byte offset of the first page of a table, to damage it.
std::int64_t pageOffsetOf(const fs::path& store, const std::string& table) {
  sqlite3* database = nullptr;
  sqlite3_open_v2(store.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::int64_t offset = -1;
  const std::string sql =
      "SELECT rootpage, (SELECT page_size FROM pragma_page_size) "
      "FROM sqlite_schema WHERE name = '" +
      table + "'";
  if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    offset = (sqlite3_column_int64(statement, 0) - 1) * sqlite3_column_int64(statement, 1);
  }
  sqlite3_finalize(statement);
  sqlite3_close(database);
  return offset;
}

void execute(const fs::path& store, const char* sql) {
  sqlite3* database = nullptr;
  sqlite3_open_v2(store.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr);
  EXPECT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);
}

// A store held locked by another program, damaged in its table of days, or
// of a later schema ends the run with its failure before any output is
// replaced, and stays as it was.
TEST(HistoryRuns, AStoreThatCannotBeUsedEndsTheRunBeforeAnyOutput) {
  struct Case {
    const char* name;
    int status;
    const char* said;
  };
  const Case cases[] = {
      {"held locked", 70, "held by another run"},
      {"damaged", 57, "damaged"},
      {"of a later version", 54, "schema version 3"},
      {"in a directory that is not there", 76, "Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Board board;
    for (int day = 1; day <= 3; ++day) board.append(linesOf(day));
    board.run(3, "23:00:00");
    board.append(linesOf(4));
    if (c.status == 57) {
      const std::int64_t offset = pageOffsetOf(board.store(), "days");
      ASSERT_GT(offset, 0);
      std::string bytes = readBytes(board.store());
      for (std::int64_t i = 8; i < 4000; i += 7)
        bytes[static_cast<std::size_t>(offset + i)] ^= 0x5A;
      writeBytes(board.store(), bytes);
    } else if (c.status == 54) {
      execute(board.store(), "PRAGMA user_version = 3");
    }
    const std::string store = readBytes(board.store());
    writeOldOutputs(board);
    // Taken once the test has read the store: closing any file of the
    // store drops a process's locks on it.
    sqlite3* holder = nullptr;
    if (c.status == 70) {
      sqlite3_open_v2(board.store().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr);
      ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    ProgramOptions options = board.optionsFor(4, "23:00:00");
    options.environment.push_back("QUORVEX_STORE_WAIT_MS=300");
    if (c.status == 76) options.arguments = "--history=gone/h.db";
    const ProgramRun run = runProgram(board.path(), options);
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_THAT(run.standardError, HasSubstr("h.db"));
    EXPECT_THAT(run.standardError, HasSubstr(c.said));
    expectOldOutputs(board);
    if (holder != nullptr) {
      sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
      sqlite3_close(holder);
    }
    EXPECT_TRUE(readBytes(board.store()) == store) << "the store changed";
    if (c.status == 70) {
      // Released, the store takes the day.
      board.run(4, "23:00:00");
      EXPECT_EQ(storedIn(board.store()).at(isoDate(4)).exports, expectedDay(4).exports);
    }
  }
}

// A dry run reads the store and never writes it, nor makes a missing one.
TEST(HistoryRuns, ADryRunNeverWritesTheStore) {
  const Board board;
  board.append(linesOf(1));
  ProgramRun run = runProgram(board.path(), board.optionsFor(1, "23:00:00", {"-n"}));
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_FALSE(fs::exists(board.store()));
  board.run(1, "23:00:00");
  board.append(linesOf(2));
  const std::string store = readBytes(board.store());
  run = runProgram(board.path(), board.optionsFor(2, "23:00:00", {"-n"}));
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_THAT(run.standardOutput, HasSubstr("LINUX"));
  EXPECT_TRUE(readBytes(board.store()) == store) << "the store changed";
}

// A disk that fills while the store commits: the run fails with the disk
// full, the outputs it replaced stay new, and the store keeps what it had.
TEST(HistoryRuns, ADiskFullAtTheCommitKeepsTheOldStore) {
  const Board board;
  const fs::path small = board.path() / "small";
  fs::create_directory(small);
  const std::string said = inSmallFileSystem(small, "size=256k", [&]() -> std::string {
    board.append(linesOf(1));
    ProgramOptions options = board.optionsFor(1, "23:00:00");
    options.arguments = "--history=small/h.db";
    if (const ProgramRun run = runProgram(board.path(), options); run.exitStatus != 0) {
      return "first run: " + run.standardError;
    }
    const Stored before = storedIn(small / "h.db");
    // Months of days with many areas, more than the disk has room for.
    std::string months;
    for (int day = 2; day <= 200; ++day) {
      months += logDate(day) + " 06:00 Mail run\r\n";
      for (int area = 0; area < 40; ++area) {
        months += "Messages exported : 1 in AREA.NUMBER." + std::to_string(area) + "\r\n";
      }
    }
    board.append(months);
    {
      std::ofstream filler(small / "FILLER", std::ios::binary);
      const std::string block(4096, 'f');
      for (std::uintmax_t free = fs::space(small).available; free > std::uintmax_t{64} * 1024;
           free -= 4096) {
        filler.write(block.data(), static_cast<std::streamsize>(block.size()));
      }
    }
    writeOldOutputs(board);
    options = board.optionsFor(200, "23:00:00");
    options.arguments = "--history=small/h.db";
    const ProgramRun run = runProgram(board.path(), options);
    std::string outcome = std::to_string(run.exitStatus);
    if (run.standardError.find("Disk full") == std::string::npos)
      outcome += " " + run.standardError;
    if (readBytes(board.path() / "B.TXT") == "old\r\n") outcome += " old outputs";
    if (storedIn(small / "h.db") != before) outcome += " store changed";
    return outcome;
  });
  if (said == "refused") GTEST_SKIP() << "no tmpfs mounts here (needs root or a user namespace)";
  EXPECT_EQ(said, "61");
}

}  // namespace
}  // namespace quorvex::testing
