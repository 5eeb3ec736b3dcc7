// A real tosser's log: CrashMail II tosses packets from its link into two
// echo areas and exports the board's own messages to the link on three
// days across New Year, under a faked clock; the program's counts from that
// log (exports, imports and duplicates, per area and per day) are the
// messages the test wrote.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "crashmail_tosser.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* board = "2:5020/1042";
constexpr const char* link = "2:5020/1";
const std::array<CrashMailArea, 2> areas = {{{"LINUX.TALK", "linux"}, {"BBS.CHAT", "chat"}}};

// One day of mail, per area: messages from the link, tossed at 06:00;
// messages entered on the board, exported to the link at 06:30; packets of
// earlier days tossed again at 18:00, which CrashMail finds duplicates
// and moves to BAD.
struct MailDay {
  std::string date;
  std::array<int, 2> fromLink;
  std::array<int, 2> entered;
  std::array<int, 2> repeated;
};

const std::vector<MailDay> mailDays = {
    {"2026-12-30", {2, 1}, {1, 2}, {0, 0}},
    {"2026-12-31", {1, 3}, {0, 1}, {1, 0}},
    {"2027-01-01", {2, 0}, {3, 1}, {1, 2}},
};

// Runs the days through CrashMail at the log level given and returns its
// log.
std::string crashMailLog(int logLevel) {
  const CrashMail tosser({.address = board,
                          .link = link,
                          .linkPassword = "",
                          .areas = {areas.begin(), areas.end()},
                          .logLevel = logLevel});
  std::array<std::vector<fs::path>, 2> tossed;
  int second = 0;
  for (const MailDay& day : mailDays) {
    for (std::size_t area = 0; area < areas.size(); ++area) {
      for (int k = 0; k < day.fromLink[area]; ++k) {
        const std::string at = day.date + " 05:00:" + std::to_string(10 + second++);
        const fs::path packet = tosser.writePacket(link, board, areas[area].tag, at);
        fs::copy_file(packet, tosser.path("in") / packet.filename());
        tossed[area].push_back(packet);
      }
    }
    tosser.run("TOSS", day.date + " 06:00:00");
    for (std::size_t area = 0; area < areas.size(); ++area) {
      for (int k = 0; k < day.entered[area]; ++k) {
        tosser.postLocally(areas[area].directory, "Entered " + day.date);
      }
    }
    tosser.run("SCAN", day.date + " 06:30:00");
    for (std::size_t area = 0; area < areas.size(); ++area) {
      for (int k = 0; k < day.repeated[area]; ++k) {
        const fs::path& packet = tossed[area].at(static_cast<std::size_t>(k));
        fs::copy_file(packet, tosser.path("in") / packet.filename());
      }
    }
    tosser.run("TOSS", day.date + " 18:00:00");
  }
  return tosser.log();
}

// An area's messages exported, imported and duplicates.
using Figures = std::array<int, 3>;

// What the program found with the arguments given, from its JSON file: the
// figures of each area (the bulletins' messages of each beside them), the
// first date and the day count.
struct Found {
  int exitStatus = -1;
  std::string standardError;
  std::map<std::string, Figures> figures;
  std::map<std::string, int> messages;
  Figures totals{};
  std::string firstDate;
  int dayCount = 0;
  int warnings = -1;
};

Found runOnLog(const std::string& log, int windowDays, std::vector<std::string> arguments) {
  TempDirectory directory;
  directory.write("QUORVEX.CFG",
                  configText("crashmail.log", "B.TXT", "B.ANS", std::to_string(windowDays)));
  directory.write("crashmail.log", log);
  ProgramOptions options;
  options.fakeDate = "2027-01-02";
  options.arguments = "--json=B.JSON";
  options.furtherArguments = std::move(arguments);
  const ProgramRun run = runProgram(directory.path(), options);
  Found found;
  found.exitStatus = run.exitStatus;
  found.standardError = run.standardError;
  if (run.exitStatus != 0) return found;
  const nlohmann::json json = nlohmann::json::parse(directory.read("B.JSON"));
  for (const nlohmann::json& area : json.at("areas")) {
    found.figures[area.at("name")] = {area.at("exported"), area.at("imported"),
                                      area.at("duplicates")};
    found.messages[area.at("name")] = area.at("messages");
  }
  found.totals = {json.at("total_exported"), json.at("total_imported"),
                  json.at("total_duplicates")};
  found.firstDate = json.at("first_date");
  found.dayCount = json.at("day_count");
  found.warnings = json.at("warnings");
  return found;
}

// The figures the days give from a first date on, per area with any: the
// messages entered are exported, those from the link imported, those
// tossed again duplicates, and imports of BAD as well.
std::map<std::string, Figures> expected(const std::string& firstDate) {
  std::map<std::string, Figures> figures;
  for (const MailDay& day : mailDays) {
    if (day.date < firstDate) continue;
    for (std::size_t area = 0; area < areas.size(); ++area) {
      Figures& counts = figures[areas[area].tag];
      counts[0] += day.entered[area];
      counts[1] += day.fromLink[area];
      counts[2] += day.repeated[area];
      if (day.repeated[area] > 0) figures["BAD"][1] += day.repeated[area];
    }
  }
  std::erase_if(figures, [](const auto& area) { return area.second == Figures{}; });
  return figures;
}

class CrashMailLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (haveCrashMail()) log_ = new std::string(crashMailLog(4));
  }
  static void TearDownTestSuite() {
    delete log_;
    log_ = nullptr;
  }
  void SetUp() override {
    if (log_ == nullptr) {
      GTEST_SKIP() << "crashmail, crashwrite or faketime (Debian packages crashmail and "
                      "faketime) is not installed";
    }
  }
  static std::string* log_;
};
std::string* CrashMailLog::log_ = nullptr;

TEST_F(CrashMailLog, LinesTheFormatReads) {
  const std::string& log = *log_;
  for (const char* line :
       {"= 30-Dec-26 06:00:00 Area LINUX.TALK -- 2 messages\n",
        "= 30-Dec-26 06:30:00 Exporting message #", "\" to \"All\" in BBS.CHAT\n",
        "! 01-Jan-27 18:00:00 Duplicate message in BBS.CHAT\n",
        "= 01-Jan-27 18:00:00 Area BBS.CHAT -- 0 messages (2 dupes)\n",
        "= 01-Jan-27 18:00:00 Area BAD -- 3 messages\n",
        "= 01-Jan-27 06:30:00 4 messages exported\n"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  }
}

// The run is on 01-02: a window of 7 days holds all three days, one of 4
// the last two, one of 3 the last alone, so each day's share is seen.
TEST_F(CrashMailLog, CountsPerAreaAndDayAreTheMessagesWritten) {
  struct Case {
    int windowDays;
    std::string firstDate;
    int dayCount;
  };
  const Case cases[] = {{7, "2026-12-30", 3}, {4, "2026-12-31", 2}, {3, "2027-01-01", 1}};
  for (const Case& c : cases) {
    for (const char* format : {"--log-format=crashmail", "--log-format=auto"}) {
      SCOPED_TRACE(std::to_string(c.windowDays) + " days, " + format);
      // --count=all lists every area with a figure, and ranks by exports and
      // imports together.
      const Found found = runOnLog(*log_, c.windowDays, {format, "--count=all"});
      ASSERT_EQ(found.exitStatus, 0) << found.standardError;
      EXPECT_EQ(found.standardError, "");
      EXPECT_EQ(found.warnings, 0);
      EXPECT_EQ(found.firstDate, c.firstDate);
      EXPECT_EQ(found.dayCount, c.dayCount);
      const std::map<std::string, Figures> figures = expected(c.firstDate);
      EXPECT_EQ(found.figures, figures);
      Figures totals{};
      for (const auto& [name, counts] : figures) {
        for (std::size_t k = 0; k < totals.size(); ++k) totals[k] += counts[k];
        EXPECT_EQ(found.messages.at(name), counts[0] + counts[1]) << name;
      }
      EXPECT_EQ(found.totals, totals);
      // By default the bulletins rank the areas that exported by their
      // exports.
      Found exports = runOnLog(*log_, c.windowDays, {format});
      std::map<std::string, int> exported;
      for (const auto& [name, counts] : figures) {
        if (counts[0] > 0) exported[name] = counts[0];
      }
      std::erase_if(exports.messages, [](const auto& area) { return area.second == 0; });
      EXPECT_EQ(exports.messages, exported);
    }
  }
}

// At CrashMail's default log level 3 the exports are only a run's total:
// the program says which level names their areas.
TEST(CrashMailLogLevel, ThreeGivesAWarningAboutExports) {
  if (!haveCrashMail()) GTEST_SKIP() << "crashmail (Debian package crashmail) is not installed";
  const std::string log = crashMailLog(3);
  EXPECT_EQ(log.find("Exporting message"), std::string::npos) << log;
  const Found found = runOnLog(log, 7, {});
  ASSERT_EQ(found.exitStatus, 0) << found.standardError;
  EXPECT_NE(found.standardError.find("set LOGLEVEL 4"), std::string::npos) << found.standardError;
  EXPECT_EQ(found.warnings, 1);
}

}  // namespace
}  // namespace quorvex::testing
