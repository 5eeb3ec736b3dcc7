// The JSON file parsed back: every field with its value, names whole and in
// UTF-8 with the bytes that JSON escapes (quotes, backslashes, controls and
// byte 127, which the file never carries unescaped), null dates, whole
// numbers as integers and others as reals.
#include "bulletin/json_report.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "basic/utf8.hpp"
#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

using Json = nlohmann::json;

AreaReport sample() {
  AreaReport report;
  report.firstDate = CalendarDate{1993, 3, 31};
  report.lastDate = CalendarDate{1993, 4, 7};
  report.dayCount = 7;
  report.windowDays = 7.5F;
  report.exportTotal = 48;
  report.generated = LocalTime{CalendarDate{1993, 4, 7}, 21, 5, 9, -300};
  report.warnings = 12;
  report.areas = {{1, "FIDO.LINUX.\"DEB\"\\", 7, 24, 50, 50, false, ""},
                  {2, "CAF\x82\x1b[2J\x7f", 3, 1.5, 3, 1, true, ""},
                  {3, "TAB\tA", 7, 0, 0, 0, false, ""}};
  report.unused = {report.areas[2]};
  return report;
}

TEST(JsonReport, EveryFieldReadsBack) {
  const std::string dumped = jsonReportText(sample());
  EXPECT_TRUE(isValidUtf8(dumped));
  for (const char c : dumped) {
    const auto code = static_cast<unsigned char>(c);
    EXPECT_TRUE(code == '\n' || (code >= 32 && code != 127)) << int{code};
  }
  const Json json = Json::parse(dumped);
  EXPECT_EQ(json["format_version"], 2);
  EXPECT_EQ(json["generated"], "1993-04-07T21:05:09-05:00");
  EXPECT_EQ(json["window_days"], 7.5);
  EXPECT_EQ(json["first_date"], "1993-03-31");
  EXPECT_EQ(json["last_date"], "1993-04-07");
  EXPECT_EQ(json["day_count"], 7);
  EXPECT_EQ(json["total_messages"], 48);
  EXPECT_TRUE(json["total_messages"].is_number_integer());
  EXPECT_EQ(json["warnings"], 12);
  const Json& areas = json["areas"];
  ASSERT_EQ(areas.size(), 3U);
  EXPECT_EQ(areas[0], (Json{{"rank", 1},
                            {"name", "FIDO.LINUX.\"DEB\"\\"},
                            {"days", 7},
                            {"messages", 24},
                            {"percent", 50},
                            {"removed", false}}));
  EXPECT_EQ(areas[1]["name"], "CAF\u00e9\x1b[2J\x7f");
  EXPECT_EQ(areas[1]["messages"], 1.5);
  EXPECT_TRUE(areas[1]["messages"].is_number_float());
  EXPECT_EQ(areas[1]["removed"], true);
  EXPECT_EQ(areas[2]["name"], "TAB\tA");
  EXPECT_EQ(json["unused_areas"], (Json{"TAB\tA"}));
  // The escapes themselves, as a reader of the file sees them.
  EXPECT_NE(dumped.find("\"CAF\u00e9\\u001b[2J\\u007f\""), std::string::npos) << dumped;
  EXPECT_NE(dumped.find(R"("TAB\tA")"), std::string::npos);
}

// A store of three areas on 2027-01-05: FIDO in this run's report, OLD
// only in the store, SILENT with imports but no export ever.
HistoryFigures sampleHistory() {
  constexpr std::int32_t today = 2461411;  // 2027-01-05
  HistoryFigures history;
  history.today = today;
  history.span = StoreSpan{today - 400, today};
  std::vector<std::int64_t> fido(dailyCountDays, 0);
  fido[89] = 4;
  fido[0] = 2;
  history.areas = {
      {"OLD", 0, 0, 3, 9, std::nullopt, std::nullopt, today - 400, today - 200,
       std::vector<std::int64_t>(dailyCountDays, 0)},
      {"FIDO.LINUX.\"DEB\"\\", 4, 6, 6, 6, 11, 2, today - 89, today, fido},
      {"SILENT", 0, 0, 0, 0, 5, 0, std::nullopt, std::nullopt,
       std::vector<std::int64_t>(dailyCountDays, 0)},
  };
  history.daily = {{today - 89, 2}, {today - 1, 0}, {today, 4}};
  return history;
}

TEST(JsonReport, TheHistoryFiguresReadBack) {
  const HistoryFigures history = sampleHistory();
  EXPECT_FALSE(Json::parse(jsonReportText(sample())).contains("history"));
  const std::string dumped = jsonReportText(sample(), &history);
  const Json json = Json::parse(dumped)["history"];
  // Each array of daily counts on one line; other arrays as indented.
  EXPECT_NE(dumped.find("\n    \"daily_totals\": [2, null, null, "), std::string::npos) << dumped;
  EXPECT_NE(dumped.find(", null, 0, 4],\n    \"areas\": [\n      {\n"), std::string::npos);
  EXPECT_EQ(json["today"], "2027-01-05");
  EXPECT_EQ(json["first_day"], "2025-12-01");
  EXPECT_EQ(json["last_day"], "2027-01-05");
  EXPECT_EQ(json["daily_from"], "2026-10-08");
  // A value for every one of the 90 days; null where the store holds none.
  Json totals = Json::array();
  for (int i = 0; i < dailyCountDays; ++i) totals.push_back(nullptr);
  totals[0] = 2;
  totals[88] = 0;
  totals[89] = 4;
  EXPECT_EQ(json["daily_totals"], totals);
  // Most messages of all time first; an area the store has but the run
  // does not is there, marked; imports and duplicates only where recorded.
  const Json& areas = json["areas"];
  ASSERT_EQ(areas.size(), 3U);
  Json fido = areas[1];
  EXPECT_EQ(fido["daily"].size(), 90U);
  EXPECT_EQ(fido["daily"][0], 2);
  EXPECT_EQ(fido["daily"][89], 4);
  fido.erase("daily");
  EXPECT_EQ(fido, (Json{{"name", "FIDO.LINUX.\"DEB\"\\"},
                        {"in_report", true},
                        {"last_7_days", 4},
                        {"last_30_days", 6},
                        {"last_365_days", 6},
                        {"all_time", 6},
                        {"all_time_imported", 11},
                        {"all_time_duplicates", 2},
                        {"first_day", "2026-10-08"},
                        {"last_day", "2027-01-05"}}));
  EXPECT_EQ(areas[0]["name"], "OLD");
  EXPECT_EQ(areas[0]["in_report"], false);
  EXPECT_EQ(areas[0]["all_time"], 9);
  EXPECT_FALSE(areas[0].contains("all_time_imported"));
  EXPECT_EQ(areas[0]["last_day"], "2026-06-19");
  EXPECT_EQ(areas[2]["name"], "SILENT");
  EXPECT_TRUE(areas[2]["first_day"].is_null());
  EXPECT_EQ(areas[2]["all_time_duplicates"], 0);
}

TEST(JsonReport, AnEmptyStoreHasNoDaysAndNoAreas) {
  HistoryFigures history;
  history.today = 2461411;
  const Json json = Json::parse(jsonReportText(AreaReport{}, &history))["history"];
  EXPECT_TRUE(json["first_day"].is_null());
  EXPECT_EQ(json["areas"], Json::array());
  EXPECT_EQ(json["daily_totals"].size(), 90U);
}

TEST(JsonReport, AWindowWithoutDatesGivesNull) {
  AreaReport report;
  const Json json = Json::parse(jsonReportText(report));
  EXPECT_TRUE(json["first_date"].is_null());
  EXPECT_TRUE(json["last_date"].is_null());
  EXPECT_EQ(json["areas"], Json::array());
  EXPECT_EQ(json["unused_areas"], Json::array());
}

TEST(JsonReport, TheFileEndsItsLinesAsEveryFileDoes) {
  MemoryFileSystem disk;
  disk.setCurrentDirectory("BBS");
  FileTable files(disk);
  StringSink screen;
  Console console{ConsoleSetup{.stream = &screen}};
  const AreaReport report = sample();
  const OutputChoices choices;
  writeJsonReport("AREAS.JSN", OutputJob{report, choices, files, console});
  const std::string bytes = disk.fileContents("C:\\BBS\\AREAS.JSN");
  std::string expected;
  for (const char c : jsonReportText(sample())) {
    if (c == '\n') expected += '\r';
    expected += c;
  }
  EXPECT_EQ(bytes, expected + "\r\n");
}

}  // namespace
}  // namespace quorvex
