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
