// The further outputs as the programs that read them see them: the page
// rendered by a real browser (Debian's Chromium, driven by Playwright) at a
// phone's 390 and a desktop's 1280 pixels, checked by an HTML5 validator (tidy), and the
// ANSI and UTF-8 bulletins' SAUCE record read by a BBS art viewer
// (ansilove). The outputs come from a whole run on a board whose area names
// hold what a page must escape: '<', '&', quotes, code page 437 letters and
// blocks, an escape byte, and one long tag without a break. Each tool that
// is missing skips its test with a message; CI installs them all.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "history/history_store.hpp"
#include "testing/program_runner.hpp"

namespace quorvex::testing {
namespace {

const std::string longTag = "FIDO.LINUX.DEBIAN.ANNOUNCEMENTS_AND_RELEASE_NOTES";

const std::string boardLog =
    "04-01-93 Mail run\r\n"
    "Messages exported : 5 in <script>alert(1)</script>\r\n"
    "Messages exported : 9 in A&B \"Q\" 'S'\r\n"
    "04-07-93 Mail run\r\n"
    "Messages exported : 31 in GENERAL\r\n"
    "Messages exported : 12 in caf\x82 \xdb\xb1\r\n"
    "Messages exported : 7 in " +
    longTag +
    "\r\n"
    "Messages exported : 4 in ESC\x1b[2J\r\n"
    "Messages exported : 0 in QUIET\r\n";

// The names as the page shows them, in bulletin order.
const std::vector<std::string> shownNames = {
    "GENERAL", "CAF\u00e9 \u2588\u2592",    "A&B \"Q\" 'S'",
    longTag,   "<SCRIPT>ALERT(1)</SCRIPT>", "ESC\u241b[2J",
    "QUIET"};

// A run of the program with every further output asked for on its command
// line, in a directory of the host for the tools.
class OtherOutputs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new TempDirectory();
    directory_->write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "8"));
    directory_->write("MAIL.LOG", boardLog);
    ProgramOptions options;
    options.fakeDate = "1993-04-07";
    options.furtherArguments = {"--utf8=BULLETIN.UTF", "--html", "AREAS.HTM", "--json=AREAS.JSN",
                                "--sauce"};
    const ProgramRun run = runProgram(directory_->path(), options);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  }
  static void TearDownTestSuite() {
    delete directory_;
    directory_ = nullptr;
  }

  static std::filesystem::path file(const std::string& name) { return directory_->path() / name; }

  static TempDirectory* directory_;
};

TempDirectory* OtherOutputs::directory_ = nullptr;

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error together
};

CommandResult runCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer{};
  std::size_t got = 0;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), got);
  }
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

bool haveProgram(const std::string& name) {
  return runCommand("command -v " + name).status == 0;
}

std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// Checks the page with the HTML validator: no error, no warning.
void expectValidHtml(const std::filesystem::path& page) {
  const CommandResult tidy = runCommand("tidy -q -e -utf8 " + quoted(page));
  EXPECT_EQ(tidy.status, 0) << tidy.output;
  EXPECT_EQ(tidy.output, "");
}

std::filesystem::path chromiumPath() {
  const char* chromium = std::getenv("CHROMIUM");
  return chromium != nullptr ? chromium : "/usr/bin/chromium";
}

// Why the page cannot be drawn in a browser here, or empty when it can.
std::string browserMissing() {
  if (!haveProgram("node")) return "node is not installed (apt-get install nodejs)";
  if (!std::filesystem::exists(chromiumPath())) {
    return chromiumPath().string() + " is not there (apt-get install chromium)";
  }
  const std::filesystem::path browserDir = QUORVEX_BROWSER_DIR;
  if (!std::filesystem::exists(browserDir / "node_modules" / "playwright-core")) {
    return "playwright-core is not installed (npm ci --prefix tests/browser)";
  }
  return {};
}

// Draws the page in headless Chromium at phone and desktop widths and
// returns what the browser measured at each, phone first.
std::vector<nlohmann::json> drawPage(const std::filesystem::path& page) {
  const std::filesystem::path browserDir = QUORVEX_BROWSER_DIR;
  std::string command =
      "node " + quoted(browserDir / "check_page.mjs") + " " + quoted(page) + " 390 1280";
  if (const char* shots = std::getenv("QUORVEX_SCREENSHOTS"))
    command += " --screenshots " + quoted(shots);
  const CommandResult check = runCommand(command);
  EXPECT_EQ(check.status, 0) << check.output;
  std::istringstream lines(check.output);
  std::vector<nlohmann::json> seen;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("{")) seen.push_back(nlohmann::json::parse(line));
  }
  return seen;
}

TEST_F(OtherOutputs, AValidatorFindsNothingWrongWithThePage) {
  if (!haveProgram("tidy")) GTEST_SKIP() << "tidy is not installed (apt-get install tidy)";
  expectValidHtml(file("AREAS.HTM"));
}

TEST_F(OtherOutputs, ABrowserDrawsThePageAtPhoneAndDesktopWidths) {
  if (const std::string missing = browserMissing(); !missing.empty()) GTEST_SKIP() << missing;
  const std::vector<nlohmann::json> seen = drawPage(file("AREAS.HTM"));
  ASSERT_EQ(seen.size(), 2U);
  double phoneHeight = 0;
  for (const nlohmann::json& view : seen) {
    const int width = view["width"];
    SCOPED_TRACE(width);
    EXPECT_EQ(view["viewport"], width);
    // Nothing wider than the viewport, nothing spilling out of its cell.
    EXPECT_LE(view["documentWidth"].get<int>(), width);
    EXPECT_EQ(view["pastViewport"], nlohmann::json::array());
    EXPECT_EQ(view["spilling"], nlohmann::json::array());
    // Every row drawn with its name as text, the table as tall as its rows.
    const nlohmann::json& rows = view["rows"];
    ASSERT_EQ(rows.size(), shownNames.size());
    double rowHeights = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i]["name"], shownNames[i]);
      EXPECT_GE(rows[i]["height"].get<double>(), 16);
      rowHeights += rows[i]["height"].get<double>();
    }
    EXPECT_GE(view["tableHeight"].get<double>(), rowHeights);
    EXPECT_GT(view["height"].get<double>(), view["tableHeight"].get<double>());
    // Bars in proportion: GENERAL's 31 against CAF's 12 messages.
    EXPECT_GT(rows[0]["barWidth"].get<double>(), 2 * rows[1]["barWidth"].get<double>());
    EXPECT_TRUE(rows[2]["removed"].get<bool>());  // A&B's last export was on the first date
    EXPECT_TRUE(rows[2]["barWidth"].is_null());
    EXPECT_EQ(view["unused"], nlohmann::json::array({"QUIET"}));
    if (width == 390) phoneHeight = view["height"];
  }
  // The long tag and the removal note wrap on the phone: a taller page.
  EXPECT_GT(phoneHeight, seen[1]["height"].get<double>());
}

// A board that tosses with sbbsecho and keeps a history store: a log of
// fourteen months read in one run with --history fills the store with
// every day of it, so the page shows the imports and duplicates beside the
// exports, an area quiet for a year, one that exported only before the
// window and one whose long tag must wrap, each with its chart of the last
// 90 days.
std::string sbbsechoLine(const std::string& date, const std::string& what, int count,
                         const std::string& area) {
  const bool exported = what == "Exported";
  return date + " 06:00:00 " + what + ":     " + std::to_string(count) +
         " msgs                     fido " + (exported ? "-> " : "<- ") + area + "\n";
}
const std::string historyLog = sbbsechoLine("2025-11-01", "Exported", 4, "ANCIENT") +
                               sbbsechoLine("2026-10-01", "Exported", 6, "OLDAREA") +
                               sbbsechoLine("2026-10-01", "Exported", 3, "GENERAL") +
                               sbbsechoLine("2026-11-20", "Exported", 9, longTag) +
                               sbbsechoLine("2026-12-30", "Exported", 5, "GENERAL") +
                               sbbsechoLine("2026-12-30", "Exported", 2, "NETMAIL") +
                               sbbsechoLine("2027-01-02", "Imported", 12345, "NETMAIL") +
                               "2027-01-02 06:00:00 Duplicate:    3 detected in NETMAIL\n" +
                               sbbsechoLine("2027-01-02", "Exported", 4, "NETMAIL") +
                               sbbsechoLine("2027-01-05", "Exported", 1, "GENERAL");

class HistoryOutputs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new TempDirectory();
    directory_->write("QUORVEX.CFG", configText("MAIL.LOG", "BULLETIN.TXT", "BULLETIN.ANS", "7"));
    directory_->write("MAIL.LOG", historyLog);
    ProgramOptions options;
    options.fakeDate = "2027-01-05";
    options.furtherArguments = {"--log-format=sbbsecho", "--history=HISTORY.DB", "--html=AREAS.HTM",
                                "--json=AREAS.JSN"};
    const ProgramRun run = runProgram(directory_->path(), options);
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
  }
  static void TearDownTestSuite() {
    delete directory_;
    directory_ = nullptr;
  }

  static std::filesystem::path file(const std::string& name) { return directory_->path() / name; }

  static TempDirectory* directory_;
};

TempDirectory* HistoryOutputs::directory_ = nullptr;

TEST_F(HistoryOutputs, TheJsonFiguresAreTheStores) {
  constexpr std::int32_t today = 2461411;  // 2027-01-05
  HistoryStore store = HistoryStore::openToRead(file("HISTORY.DB").string());
  const HistoryFigures figures = store.figures(today);
  const nlohmann::json history = nlohmann::json::parse(directory_->read("AREAS.JSN"))["history"];
  EXPECT_EQ(history["first_day"], "2025-11-01");
  EXPECT_EQ(history["last_day"], "2027-01-05");
  std::map<std::string, const AreaHistory*> stored;
  for (const AreaHistory& area : figures.areas) stored[area.area] = &area;
  ASSERT_EQ(history["areas"].size(), stored.size());
  for (const nlohmann::json& area : history["areas"]) {
    const AreaHistory& expected = *stored.at(area["name"].get<std::string>());
    SCOPED_TRACE(expected.area);
    EXPECT_EQ(area["last_7_days"], expected.last7);
    EXPECT_EQ(area["last_30_days"], expected.last30);
    EXPECT_EQ(area["last_365_days"], expected.last365);
    EXPECT_EQ(area["all_time"], expected.allTime);
    EXPECT_EQ(area["daily"].get<std::vector<std::int64_t>>(), expected.last90);
    EXPECT_EQ(area["in_report"], expected.area == "GENERAL" || expected.area == "NETMAIL");
  }
  // Counted by hand from the log.
  // Most messages first, equal ones by name.
  ASSERT_EQ(history["areas"].size(), 5U);
  const nlohmann::json& general = history["areas"][1];
  EXPECT_EQ(general["name"], "GENERAL");
  EXPECT_EQ(history["areas"][0]["name"], longTag);
  EXPECT_EQ(history["areas"][2]["name"], "NETMAIL");
  EXPECT_EQ(general["last_7_days"], 6);
  EXPECT_EQ(general["last_365_days"], 9);
  EXPECT_EQ(general["first_day"], "2026-10-01");
  EXPECT_EQ(general["daily"][89], 1);
  EXPECT_EQ(general["daily"][83], 5);
  EXPECT_EQ(history["daily_totals"][89], 1);
  EXPECT_EQ(history["daily_totals"][86], 4);
  EXPECT_TRUE(history["daily_totals"][85].is_null());
}

TEST_F(HistoryOutputs, AValidatorFindsNothingWrongWithThePage) {
  if (!haveProgram("tidy")) GTEST_SKIP() << "tidy is not installed (apt-get install tidy)";
  expectValidHtml(file("AREAS.HTM"));
}

TEST_F(HistoryOutputs, ABrowserDrawsTheChartsAtPhoneAndDesktopWidths) {
  if (const std::string missing = browserMissing(); !missing.empty()) GTEST_SKIP() << missing;
  const std::vector<nlohmann::json> seen = drawPage(file("AREAS.HTM"));
  ASSERT_EQ(seen.size(), 2U);
  for (const nlohmann::json& view : seen) {
    const int width = view["width"];
    SCOPED_TRACE(width);
    EXPECT_LE(view["documentWidth"].get<int>(), width);
    EXPECT_EQ(view["pastViewport"], nlohmann::json::array());
    EXPECT_EQ(view["spilling"], nlohmann::json::array());
    // The daily totals, then one chart per area of the store, most
    // messages first: each as wide as its place, the days with exports
    // drawn as bars.
    const nlohmann::json& charts = view["charts"];
    ASSERT_EQ(charts.size(), 6U);
    // All areas, then longTag, GENERAL, NETMAIL, OLDAREA and ANCIENT.
    const std::vector<int> bars = {4, 1, 2, 2, 0, 0};
    for (std::size_t i = 0; i < charts.size(); ++i) {
      SCOPED_TRACE(charts[i]["label"].get<std::string>());
      EXPECT_GT(charts[i]["width"].get<double>(), width / 2.0);
      EXPECT_GE(charts[i]["height"].get<double>(), 20);
      EXPECT_EQ(charts[i]["bars"], bars[i]);
      if (bars[i] > 0) {
        EXPECT_GT(charts[i]["barsHeight"].get<double>(), 0);
      }
    }
    EXPECT_GT(charts[0]["height"].get<double>(), charts[1]["height"].get<double>());
  }
}

// The width and height of a PNG image, from its header.
std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& bytes) {
  auto word = [&](std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
      value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
  };
  if (bytes.size() < 24 || bytes.substr(1, 3) != "PNG") return {0, 0};
  return {word(16), word(20)};
}

TEST_F(OtherOutputs, AnArtViewerReadsTheSauceRecord) {
  if (!haveProgram("ansilove"))
    GTEST_SKIP() << "ansilove is not installed (apt-get install ansilove)";
  // 4 headings, 7 rows, 2 closing lines.
  for (const char* name : {"BULLETIN.ANS", "BULLETIN.UTF"}) {
    SCOPED_TRACE(name);
    const CommandResult shown = runCommand("ansilove -s " + quoted(file(name)));
    ASSERT_EQ(shown.status, 0) << shown.output;
    for (const char* line :
         {"Id: SAUCE v00", "Title: Bulletin Courtesy Of Quorvex", "Date: 19930407", "Datatype: 1",
          "Filetype: 1", "Tinfo1: 80", "Tinfo2: 13", "Tinfos: IBM VGA"}) {
      EXPECT_NE(shown.output.find(line), std::string::npos) << line << " in\n" << shown.output;
    }
  }
  // Drawn by the record: 80 columns of the 8-pixel VGA font, 13 lines of 16.
  const std::filesystem::path image = file("BULLETIN.PNG");
  const CommandResult drawn =
      runCommand("ansilove -o " + quoted(image) + " " + quoted(file("BULLETIN.ANS")));
  ASSERT_EQ(drawn.status, 0) << drawn.output;
  EXPECT_NE(drawn.output.find("Columns: 80"), std::string::npos) << drawn.output;
  EXPECT_EQ(pngSize(directory_->read("BULLETIN.PNG")), std::make_pair(640U, 208U));
}

}  // namespace
}  // namespace quorvex::testing
