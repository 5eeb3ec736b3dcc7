// Whole runs on one board whose mail runs are logged by each tosser: the
// same dates and export counts yield byte for byte the bulletins and
// NOTUSED.LST of the native log, rotated and gzipped copies among them;
// imports, duplicates and totals add no area. The automatic choice classifies
// Squish, CrashMail and ENiGMA by their own lines, read once with the rest
// of each file; sbbsecho's stamps and most of hpt's times read as native
// dated lines, so those two are named.
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testing/gzipped.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct LogFileBytes {
  std::string name;
  std::string bytes;
};

struct Outputs {
  ProgramRun run;
  std::string plain;
  std::string ansi;
  std::string unused;
  std::string json;  // with --json=R.JSN among the arguments
  std::string page;  // with --html=R.HTM
};

// A run on 3 January 2027 with a window of 7 days (a line of 12-28-26 or
// earlier is older than it), line 6 naming logs/ and the first file.
Outputs runBoard(const std::vector<LogFileBytes>& files, std::vector<std::string> arguments = {}) {
  TempDirectory dir;
  dir.write("QUORVEX.CFG", configText("logs/" + files.front().name, "B.TXT", "B.ANS", "7"));
  for (const LogFileBytes& file : files) dir.write("logs/" + file.name, file.bytes);
  ProgramOptions options;
  options.fakeDate = "2027-01-03";
  options.environment = {"TZ=JST-9"};
  if (!arguments.empty()) {
    options.arguments = arguments.front();
    options.furtherArguments.assign(arguments.begin() + 1, arguments.end());
  }
  Outputs outputs;
  outputs.run = runProgram(dir.path(), options);
  if (outputs.run.exitStatus == 0) {
    outputs.plain = dir.read("B.TXT");
    outputs.ansi = dir.read("B.ANS");
    outputs.unused = dir.read("NOTUSED.LST");
    if (dir.exists("R.JSN")) outputs.json = dir.read("R.JSN");
    if (dir.exists("R.HTM")) outputs.page = dir.read("R.HTM");
  }
  return outputs;
}

// The board's mail runs: OLD before the window; GENERAL 4 and NETMAIL 2 on
// 12-30, NETMAIL 5 on 12-31, GENERAL 3 on 01-01; the tossers' logs also
// toss 9 messages and 2 duplicates into IMPORTED, which exports nothing.
const std::string nativeLog =
    "12-27-26 06:00 Mail run\r\nMessages exported : 1 in OLD\r\n"
    "12-30-26 06:00 Mail run\r\nMessages exported : 4 in GENERAL\r\n"
    "Messages exported : 2 in NETMAIL\r\n"
    "12-31-26 06:00 Mail run\r\nMessages exported : 5 in NETMAIL\r\n"
    "01-01-27 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";

// hpt: the last session crosses midnight into 01-01.
const std::string hptOlder =
    "----------  Sun 27 Dec 2026, hpt/lnx 1.9\n"
    "1 06:00:00  Start scanning...\n"
    "E 06:00:01  echo area OLD - 1 msgs\n"
    "\n"
    "----------  Wed 30 Dec 2026, hpt/lnx 1.9\n"
    "1 06:00:00  Start tossing...\n"
    "4 06:00:00     pkt's:     1      dupe:    2   passthru:     0   exported:     6\n"
    "4 06:00:00  dupe area DUPES - 2 msgs\n"
    "4 06:00:00  echo area IMPORTED - 9 msgs\n"
    "1 06:00:00  Start scanning...\n"
    "D 06:00:01      exported:    6\n"
    "E 06:00:01  echo area GENERAL - 4 msgs\n"
    "E 06:00:01  echo area NETMAIL - 2 msgs\n"
    "\n";
const std::string hptNewer =
    "----------  Thu 31 Dec 2026, hpt/lnx 1.9\n"
    "1 23:59:00  Start scanning...\n"
    "E 23:59:01  echo area NETMAIL - 5 msgs\n"
    "1 00:00:30  Start scanning...\n"
    "E 00:00:31  echo area GENERAL - 3 msgs\n"
    "\n";

const std::string sbbsechoOlder =
    "2026-12-27 06:00:00 SBBSecho 3.20-Linux (PID 42) started\n"
    "2026-12-27 06:00:01 Exported:     1 msgs                         fido_old -> OLD\n"
    "2026-12-30 06:00:00 Imported:     9 msgs                    fido_imported <- IMPORTED\n"
    "2026-12-30 06:00:00 Duplicate:    2 detected in IMPORTED\n"
    "2026-12-30 06:00:00 Imported:     9 msgs total\n"
    "2026-12-30 06:00:01 Exported:     4 msgs                     fido_general -> GENERAL\n"
    "2026-12-30 06:00:01 Exported:     2 msgs                     fido_netmail -> NETMAIL\n"
    "2026-12-30 06:00:01 Exported:     6 msgs total\n";
const std::string sbbsechoNewer =
    "2026-12-31 06:00:01 Exported:     5 msgs                     fido_netmail -> NETMAIL\n"
    "2027-01-01 06:00:01 Exported:     3 msgs                     fido_general -> GENERAL\n";

// Squish: no year; the lines of a pass add up.
const std::string squishLog =
    "+ 27 Dec 06:00:00 SQSH Begin, Squish/Linux v1.12.0\n"
    "# 27 Dec 06:00:00 SQSH Scanning messages\n"
    ": 27 Dec 06:00:00 SQSH    OLD            (Toss=0000  Sent=0001)\n"
    "+ 30 Dec 06:00:00 SQSH Begin, Squish/Linux v1.12.0\n"
    "# 30 Dec 06:00:00 SQSH Tossing msgs from /fido/inbound\n"
    ": 30 Dec 06:00:00 SQSH    IMPORTED       (Toss=0009  Sent=0009  Dupe=0002)\n"
    "# 30 Dec 06:00:01 SQSH Scanning messages\n"
    ": 30 Dec 06:00:01 SQSH    GENERAL        (Toss=0000  Sent=0003)\n"
    ": 30 Dec 06:00:01 SQSH    GENERAL        (Toss=0000  Sent=0001)\n"
    ": 30 Dec 06:00:01 SQSH    NETMAIL        (Toss=0000  Sent=0002)\n"
    ": 30 Dec 06:00:01 SQSH   Packed=2  NotSent=0\n"
    "+ 30 Dec 06:00:01 SQSH End.  Toss=9 (9/s), sent=15 (15/s), mem=420K\n"
    "# 31 Dec 06:00:01 SQSH Scanning messages\n"
    ": 31 Dec 06:00:01 SQSH    NETMAIL        (Toss=0000  Sent=0005)\n"
    "# 01 Jan 06:00:01 SQSH Scanning messages\n"
    ": 01 Jan 06:00:01 SQSH    GENERAL        (Toss=0000  Sent=0003)\n";

std::string crashmailExports(const std::string& date, const std::string& area, int count) {
  std::string lines;
  for (int n = 1; n <= count; ++n) {
    lines += "= " + date + " 06:00:01 Exporting message #" + std::to_string(n) +
             " from \"Sysop\" to \"All\" in " + area + "\n";
  }
  return lines;
}
const std::string crashmailLog =
    "- 27-Dec-26 06:00:00 CrashMail II 1.7 started successfully!\n" +
    crashmailExports("27-Dec-26", "OLD", 1) +
    "- 30-Dec-26 06:00:00 CrashMail II 1.7 started successfully!\n"
    "= 30-Dec-26 06:00:00 Area IMPORTED -- 9 messages (2 dupes)\n"
    "= 30-Dec-26 06:00:00 Imported -> Imported messages:      9      Routed netmails:      0\n" +
    crashmailExports("30-Dec-26", "GENERAL", 4) + crashmailExports("30-Dec-26", "NETMAIL", 2) +
    "= 30-Dec-26 06:00:01 6 messages exported\n" + crashmailExports("31-Dec-26", "NETMAIL", 5) +
    crashmailExports("01-Jan-27", "GENERAL", 3);

// ENiGMA: 21:00 UTC is 06:00 of the next day nine hours east (TZ=JST-9).
std::string enigmaLine(const std::string& fields, const std::string& time) {
  return "{\"name\":\"ENiGMA\xC2\xBD\",\"level\":30," + fields + ",\"time\":\"" + time +
         "\",\"v\":0}\n";
}
const std::string enigmaLog =
    enigmaLine("\"areaTag\":\"old\",\"messagesExported\":1,\"msg\":\"Export complete\"",
               "2026-12-26T21:00:00.000Z") +
    enigmaLine(
        "\"areaSuccess\":{\"imported\":9},\"areaDuplicates\":{\"imported\":2},"
        "\"msg\":\"Packet 0a1b2c3d.pkt imported with 9 new message(s)\"",
        "2026-12-29T21:00:00.000Z") +
    enigmaLine("\"areaTag\":\"general\",\"messagesExported\":4,\"msg\":\"Export complete\"",
               "2026-12-29T21:00:01.000Z") +
    enigmaLine("\"areaTag\":\"netmail\",\"messagesExported\":2,\"msg\":\"Export complete\"",
               "2026-12-29T21:00:01.000Z") +
    enigmaLine("\"uuid\":\"9a2e\",\"type\":\"EchoMail\",\"msg\":\"Message exported\"",
               "2026-12-29T21:00:02.000Z") +
    enigmaLine("\"areaTag\":\"netmail\",\"messagesExported\":5,\"msg\":\"Export complete\"",
               "2026-12-30T21:00:01.000Z") +
    enigmaLine("\"areaTag\":\"general\",\"messagesExported\":3,\"msg\":\"Export complete\"",
               "2026-12-31T21:00:01.000Z");

TEST(TosserLogs, EachTossersLogGivesTheNativeLogsBulletins) {
  const Outputs native = runBoard({{"mail.log", nativeLog}});
  ASSERT_EQ(native.run.exitStatus, 0) << native.run.standardError;
  ASSERT_THAT(native.plain, HasSubstr("GENERAL"));
  struct Board {
    const char* name;
    std::vector<LogFileBytes> files;
    std::vector<std::string> arguments;
  };
  const Board boards[] = {
      {"hpt", {{"hpt.log", hptOlder + hptNewer}}, {"--log-format=hpt"}},
      {"hpt, rotated and gzipped",
       {{"hpt.log", hptNewer}, {"hpt.log.1.gz", gzipped(hptOlder)}},
       {"--log-format=hpt"}},
      {"sbbsecho", {{"sbbsecho.log", sbbsechoOlder + sbbsechoNewer}}, {"--log-format=sbbsecho"}},
      {"sbbsecho, its own rotated copy",
       {{"sbbsecho.log", sbbsechoNewer}, {"sbbsecho.0.log", sbbsechoOlder}},
       {"--log-format=sbbsecho"}},
      {"squish", {{"squish.log", squishLog}}, {}},
      {"crashmail", {{"crashmail.log", crashmailLog}}, {}},
      {"enigma", {{"enigma-bbs.log", enigmaLog}}, {}},
  };
  for (const Board& board : boards) {
    SCOPED_TRACE(board.name);
    const Outputs outputs = runBoard(board.files, board.arguments);
    ASSERT_EQ(outputs.run.exitStatus, 0) << outputs.run.standardError;
    EXPECT_EQ(outputs.run.standardError, "");
    EXPECT_EQ(outputs.plain, native.plain);
    EXPECT_EQ(outputs.ansi, native.ansi);
    EXPECT_EQ(outputs.unused, native.unused);
  }
}

TEST(TosserLogs, TheFormatNamedIsTheOneRead) {
  // Read as native, as auto reads it, hpt's log has no dated line inside
  // the window ("1 23:59:00" is a date of 2009).
  for (const char* option : {"--log-format=native", "--log-format=auto"}) {
    const Outputs asNative = runBoard({{"hpt.log", hptOlder + hptNewer}}, {option});
    EXPECT_EQ(asNative.run.exitStatus, 0);
    EXPECT_THAT(asNative.run.standardError, HasSubstr("no dated line inside the window"));
  }
  const Outputs squishAsNative = runBoard({{"squish.log", squishLog}}, {"--log-format=native"});
  EXPECT_THAT(squishAsNative.run.standardError, HasSubstr("no dated line inside the window"));
  // CrashMail below LOGLEVEL 4: its totals, but no line per export.
  const Outputs levelThree =
      runBoard({{"crashmail.log",
                 "- 30-Dec-26 06:00:00 CrashMail II 1.7 started successfully!\n"
                 "= 30-Dec-26 06:00:01 6 messages exported\n"}},
               {"--log-format=crashmail"});
  EXPECT_EQ(levelThree.run.standardError,
            "quorvex: warning: logs/crashmail.log: CrashMail logged 6 messages exported but no "
            "\"Exporting message\" line: set LOGLEVEL 4 to count them per area\n");
  const Outputs refused = runBoard({{"hpt.log", hptOlder}}, {"--log-format=fastecho"});
  EXPECT_EQ(refused.run.exitStatus, 2);
  EXPECT_THAT(refused.run.standardError,
              HasSubstr("option '--log-format': 'fastecho' is no log format"));
}

// The bytes that the traced run read from each file it opened, by name,
// summed over every opening: strace -f of openat, read, pread64 and close.
std::map<std::string, long> bytesReadPerFile(const std::string& trace) {
  static const std::regex opened(R"re(^\d+ +openat\([^,]+, "([^"]+)", [^)]*\) = (\d+)$)re");
  static const std::regex readCall(R"(^\d+ +(?:read|pread64)\((\d+), .*\) += (\d+)$)");
  static const std::regex closed(R"(^\d+ +close\((\d+)\))");
  std::map<std::string, long> bytes;
  std::map<std::string, std::string> nameOfHandle;
  std::istringstream lines(trace);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_match(line, match, opened)) {
      const std::string name = std::filesystem::path(match[1].str()).filename().string();
      nameOfHandle[match[2]] = name;
      bytes.emplace(name, 0);
    } else if (std::regex_match(line, match, readCall) && nameOfHandle.contains(match[1])) {
      bytes[nameOfHandle[match[1]]] += std::stol(match[2]);
    } else if (std::regex_search(line, match, closed)) {
      nameOfHandle.erase(match[1]);
    }
  }
  return bytes;
}

// The automatic choice takes the first lines of the first file with any
// from the reading that the choice of the files and the scan make anyway:
// each file of the log is read once, byte for byte, whether the log itself
// chooses, or its copy when the log was just rotated, or --no-rotated.
TEST(TosserLogs, TheAutomaticChoiceReadsEachFileOnce) {
#if defined(QUORVEX_SANITIZED)
  GTEST_SKIP() << "the leak checker of the sanitizers' runtime does not run under a tracer";
#endif
  {
    TempDirectory dir;
    ProgramOptions options;
    options.wrapper = {"strace", "-qq", "-o", "/dev/null", "-e", "trace=none"};
    options.arguments = "--version";
    if (runProgram(dir.path(), options).exitStatus != 0) {
      GTEST_SKIP() << "strace is missing or may not trace processes here";
    }
  }
  const Outputs native = runBoard({{"mail.log", nativeLog}});
  const std::size_t split = crashmailLog.find("- 30-Dec-26");
  const std::string older = crashmailLog.substr(0, split);
  const std::string newer = crashmailLog.substr(split);
  struct Case {
    const char* what;
    std::vector<LogFileBytes> files;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"the log alone", {{"crashmail.log", crashmailLog}}, {}},
      {"the log and a gzipped copy",
       {{"crashmail.log", newer}, {"crashmail.log.1.gz", gzipped(older)}},
       {}},
      {"a log just rotated", {{"crashmail.log", ""}, {"crashmail.log.1", crashmailLog}}, {}},
      {"--no-rotated", {{"crashmail.log", crashmailLog}}, {"--no-rotated"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("logs/crashmail.log", "B.TXT", "B.ANS", "7"));
    for (const LogFileBytes& file : c.files) dir.write("logs/" + file.name, file.bytes);
    ProgramOptions options;
    options.fakeDate = "2027-01-03";
    options.wrapper = {"strace",
                       "-f",
                       "-qq",
                       "-s",
                       "0",
                       "-e",
                       "trace=openat,read,pread64,close",
                       "-o",
                       (dir.path() / "trace").string()};
    options.furtherArguments = c.arguments;
    const ProgramRun run = runProgram(dir.path(), options);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    EXPECT_EQ(dir.read("B.TXT"), native.plain);
    const std::map<std::string, long> bytes = bytesReadPerFile(dir.read("trace"));
    for (const LogFileBytes& file : c.files) {
      const auto found = bytes.find(file.name);
      ASSERT_NE(found, bytes.end()) << file.name;
      EXPECT_EQ(found->second, static_cast<long>(file.bytes.size())) << file.name;
    }
  }
}

// --count=all counts IMPORTED's 9 tossed messages beside the exports, as a
// native log that exported them would; the native log itself has no
// imports to count, so the run ends before any output is replaced.
TEST(TosserLogs, CountAllAddsTheImportsAndTheNativeLogRefusesIt) {
  const std::string nativeWithImports =
      "12-27-26 06:00 Mail run\r\nMessages exported : 1 in OLD\r\n"
      "12-30-26 06:00 Mail run\r\nMessages exported : 9 in IMPORTED\r\n"
      "Messages exported : 4 in GENERAL\r\nMessages exported : 2 in NETMAIL\r\n"
      "12-31-26 06:00 Mail run\r\nMessages exported : 5 in NETMAIL\r\n"
      "01-01-27 06:00 Mail run\r\nMessages exported : 3 in GENERAL\r\n";
  const Outputs native = runBoard({{"mail.log", nativeWithImports}});
  ASSERT_EQ(native.run.exitStatus, 0) << native.run.standardError;
  const Outputs all = runBoard({{"crashmail.log", crashmailLog}}, {"--count=all"});
  ASSERT_EQ(all.run.exitStatus, 0) << all.run.standardError;
  EXPECT_EQ(all.plain, native.plain);
  EXPECT_EQ(all.unused, native.unused);

  for (const char* counted : {"imported", "all"}) {
    TempDirectory dir;
    dir.write("QUORVEX.CFG", configText("mail.log", "B.TXT", "B.ANS", "7"));
    dir.write("mail.log", nativeLog);
    dir.write("B.TXT", "kept");
    ProgramOptions options;
    options.fakeDate = "2027-01-03";
    options.arguments = std::string("--count=") + counted;
    const ProgramRun run = runProgram(dir.path(), options);
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardError, "quorvex: option '--count=" + std::string(counted) +
                                     "': the log is a native log, which gives exports only (see "
                                     "quorvex --help)\n");
    EXPECT_EQ(dir.read("B.TXT"), "kept");
  }
}

// Every tosser's log of the board gives the same imports and duplicates:
// IMPORTED's 9 and 2 count in the totals though IMPORTED is no area of the
// bulletins, and each area listed has its own; the native log has none of
// these fields.
TEST(TosserLogs, ImportsAndDuplicatesBesideTheExports) {
  using Json = nlohmann::json;
  const std::vector<std::string> outputs = {"--json=R.JSN", "--html=R.HTM"};
  const Outputs native = runBoard({{"mail.log", nativeLog}}, outputs);
  ASSERT_EQ(native.run.exitStatus, 0) << native.run.standardError;
  const Json nativeJson = Json::parse(native.json);
  for (const char* field : {"total_exported", "total_imported", "total_duplicates"}) {
    EXPECT_FALSE(nativeJson.contains(field)) << field;
  }
  for (const Json& area : nativeJson["areas"]) {
    EXPECT_FALSE(area.contains("imported") || area.contains("duplicates") ||
                 area.contains("exported"));
  }
  EXPECT_THAT(native.page, Not(HasSubstr("imported")));

  struct Board {
    const char* name;
    std::vector<LogFileBytes> files;
    std::string format;
    int duplicates;  // hpt logs only the run's total of duplicates, of no area
  };
  const Board boards[] = {
      {"hpt", {{"hpt.log", hptOlder + hptNewer}}, "--log-format=hpt", 0},
      {"sbbsecho", {{"sbbsecho.log", sbbsechoOlder + sbbsechoNewer}}, "--log-format=sbbsecho", 2},
      {"squish", {{"squish.log", squishLog}}, "--log-format=squish", 2},
      {"crashmail", {{"crashmail.log", crashmailLog}}, "--log-format=crashmail", 2},
      {"enigma", {{"enigma-bbs.log", enigmaLog}}, "--log-format=enigma", 2},
  };
  for (const Board& board : boards) {
    SCOPED_TRACE(board.name);
    std::vector<std::string> arguments = outputs;
    arguments.push_back(board.format);
    const Outputs run = runBoard(board.files, arguments);
    ASSERT_EQ(run.run.exitStatus, 0) << run.run.standardError;
    EXPECT_EQ(run.plain, native.plain);
    const Json json = Json::parse(run.json);
    EXPECT_EQ(json["total_messages"], 14);
    EXPECT_EQ(json["total_exported"], 14);
    EXPECT_EQ(json["total_imported"], 9);
    EXPECT_EQ(json["total_duplicates"], board.duplicates);
    ASSERT_EQ(json["areas"].size(), 2U);
    for (const Json& area : json["areas"]) {
      EXPECT_EQ(area["exported"], area["messages"]);
      EXPECT_EQ(area["imported"], 0);
      EXPECT_EQ(area["duplicates"], 0);
    }
    EXPECT_THAT(run.page, HasSubstr("14 messages exported, 9 imported, " +
                                    std::to_string(board.duplicates) + " duplicates."));
  }
}

// An area's imports are its own whether they come before its first export
// or after; --count chooses what the bulletins count, never the figures.
TEST(TosserLogs, EachAreaKeepsItsImportsWhateverIsCounted) {
  using Json = nlohmann::json;
  const std::string log =
      "2026-12-30 06:00:00 Imported:     3 msgs                     fido_general <- GENERAL\n"
      "2026-12-30 06:00:00 Duplicate:    1 detected in GENERAL\n"
      "2026-12-30 06:00:00 Imported:     9 msgs                    fido_imported <- IMPORTED\n"
      "2026-12-30 06:00:01 Exported:     4 msgs                     fido_general -> GENERAL\n"
      "2026-12-31 06:00:01 Exported:     2 msgs                     fido_netmail -> NETMAIL\n"
      "2027-01-01 06:00:00 Imported:     1 msgs                     fido_netmail <- NETMAIL\n";
  struct Case {
    std::vector<std::string> options;
    std::string areas;  // name exported/imported/duplicates, in bulletin order
    int totalMessages;
    int totalImported;
  };
  const Case cases[] = {
      {{}, "GENERAL 4/3/1 NETMAIL 2/1/0 ", 6, 13},
      {{"--count=imported"}, "IMPORTED 0/9/0 GENERAL 4/3/1 NETMAIL 2/1/0 ", 13, 13},
      {{"--count=all"}, "IMPORTED 0/9/0 GENERAL 4/3/1 NETMAIL 2/1/0 ", 19, 13},
      {{"--exclude=IMP*"}, "GENERAL 4/3/1 NETMAIL 2/1/0 ", 6, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.areas);
    std::vector<std::string> arguments = {"--log-format=sbbsecho", "--json=R.JSN", "--html=R.HTM"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const Outputs run = runBoard({{"sbbsecho.log", log}}, arguments);
    ASSERT_EQ(run.run.exitStatus, 0) << run.run.standardError;
    const Json json = Json::parse(run.json);
    std::string areas;
    for (const Json& area : json["areas"]) {
      areas += area["name"].get<std::string>() + " " + area["exported"].dump() + "/" +
               area["imported"].dump() + "/" + area["duplicates"].dump() + " ";
    }
    EXPECT_EQ(areas, c.areas);
    EXPECT_EQ(json["total_messages"], c.totalMessages);
    EXPECT_EQ(json["total_exported"], 6);
    EXPECT_EQ(json["total_imported"], c.totalImported);
    EXPECT_EQ(json["total_duplicates"], 1);
    EXPECT_THAT(run.page, HasSubstr("6 messages exported, " + std::to_string(c.totalImported) +
                                    " imported, 1 duplicate."));
  }
}

}  // namespace
}  // namespace quorvex::testing
