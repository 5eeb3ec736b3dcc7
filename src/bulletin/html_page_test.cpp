// The page on the memory disk: names from the log escaped for HTML and
// converted from code page 437, control bytes as visible pictures, the
// period, the rows with their bars and removed areas, the row limit, the
// unused areas, and a page that is valid UTF-8 and carries no script and
// no reference to another file.
#include "bulletin/html_page.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <utility>

#include "basic/utf8.hpp"
#include "testing/console_fakes.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(HtmlText, NamesAreEscapedAndConverted) {
  const struct {
    std::string_view name;
    std::string_view html;
  } cases[] = {
      {"GENERAL", "GENERAL"},
      {"<B>&AMP;", "&lt;B&gt;&amp;AMP;"},
      {"\"Q\"'S", "&quot;Q&quot;&#39;S"},
      {"CAF\x82", "CAF\u00e9"},
      {"\xdb\xb0", "\u2588\u2591"},
      {"\x1b[2J", "\u241b[2J"},
      {"TAB\tA", "TAB\u2409A"},
      {"DEL\x7f", "DEL\u2421"},
      {std::string_view("N\0UL", 4), "N\u2400UL"},
  };
  for (const auto& c : cases) {
    Text out = "<";
    appendHtmlText(out, c.name);
    EXPECT_EQ(out, "<" + std::string(c.html)) << c.name;
  }
  // Every byte from 1 to 31 has its own picture, U+2401 to U+241F; the
  // blank after them stays a blank.
  for (int code = 1; code <= 32; ++code) {
    Text out;
    appendHtmlText(out, std::string(1, static_cast<char>(code)));
    // U+24xx in UTF-8: E2 90, then 80 plus the low bits.
    const std::string expected =
        code == 32 ? " " : std::string("\xe2\x90") + static_cast<char>(0x80 + code);
    EXPECT_EQ(out, expected) << code;
  }
}

class HtmlPageTest : public ::testing::Test {
 protected:
  HtmlPageTest() { disk.setCurrentDirectory("BBS"); }

  std::string page(const AreaReport& report, int rowLimit = 0,
                   const HistoryFigures* history = nullptr,
                   CountedFigure counted = CountedFigure::exported) {
    FileTable files(disk);
    const OutputChoices choices{.titleLine = Text("Bulletin Courtesy Of Quorvex"),
                                .creditLine = Text("credit"),
                                .boardName = {},
                                .rowLimit = rowLimit,
                                .counted = counted};
    writeHtmlPage("STATS.HTM", OutputJob{report, choices, files, console, history});
    return disk.fileContents("C:\\BBS\\STATS.HTM");
  }

  static AreaReport sample() {
    AreaReport report;
    report.firstDateText = "03-31-93";
    report.lastDateText = "04-07-93";
    report.firstDate = CalendarDate{1993, 3, 31};
    report.lastDate = CalendarDate{1993, 4, 7};
    report.dayCount = 7;
    report.windowDays = 8;
    report.exportTotal = 48;
    report.areas = {{1, "FIDO.LINUX<&>", 7, 24, 50, 50, false, ""},
                    {2, "SYSOP", 3, 12, 25, 25, true, ""},
                    {3, "CAF\x82", 7, 12, 25, 25, false, ""},
                    {4, "NETMAIL", 7, 0, 0, 0, false, ""}};
    report.unused = {report.areas[3]};
    return report;
  }

  MemoryFileSystem disk;
  StringSink screen;
  Console console{ConsoleSetup{.stream = &screen}};
};

TEST_F(HtmlPageTest, ThePageShowsThePeriodAndEveryArea) {
  const std::string html = page(sample());
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\r\n<html lang=\"en\">\r\n"));
  EXPECT_TRUE(isValidUtf8(html));
  EXPECT_THAT(html, HasSubstr("<meta charset=\"utf-8\">"));
  EXPECT_THAT(html, HasSubstr("From <time datetime=\"1993-03-31\">1993-03-31</time> to "
                              "<time datetime=\"1993-04-07\">1993-04-07</time>, 7 days"));
  EXPECT_THAT(html, HasSubstr("<th scope=\"row\">FIDO.LINUX&lt;&amp;&gt;</th>"));
  EXPECT_THAT(html, HasSubstr("<div class=\"bar\" style=\"width:100%\">"));
  EXPECT_THAT(html, HasSubstr("<span class=\"percent\">50%</span>"));
  EXPECT_THAT(html, HasSubstr("<tr class=\"removed\"><td class=\"number\">2</td><th "
                              "scope=\"row\">SYSOP</th><td class=\"number\">3</td><td "
                              "class=\"number\">12</td><td class=\"removal\">This Conference "
                              "Has Been Removed From Service</td></tr>"));
  EXPECT_THAT(html, HasSubstr("<th scope=\"row\">CAF\u00e9</th>"));
  EXPECT_THAT(html, HasSubstr("<li>NETMAIL</li>"));
  EXPECT_THAT(html, HasSubstr("4 areas, busiest first"));
  // Self-contained: no script, no link, no source, no url().
  for (const char* outside : {"<script", "<link", "src=", "href=", "url(", "@import"}) {
    EXPECT_THAT(html, Not(HasSubstr(outside))) << outside;
  }
}

// The shares are of the figure the run counts, and the page says which.
TEST_F(HtmlPageTest, TheCaptionNamesTheFigureCounted) {
  const std::pair<CountedFigure, const char*> cases[] = {
      {CountedFigure::exported, "each share is of all messages exported."},
      {CountedFigure::imported, "each share is of all messages imported."},
      {CountedFigure::all, "each share is of all messages exported and imported."}};
  for (const auto& [counted, words] : cases) {
    EXPECT_THAT(page(sample(), 0, nullptr, counted), HasSubstr(words)) << words;
  }
  AreaReport empty = sample();
  empty.areas.clear();
  EXPECT_THAT(page(empty, 0, nullptr, CountedFigure::imported),
              HasSubstr("No area imported messages in the window."));
}

TEST_F(HtmlPageTest, ARowLimitCutsTheTableOnly) {
  const std::string html = page(sample(), 2);
  EXPECT_THAT(html, HasSubstr("The 2 busiest of 4 areas"));
  EXPECT_THAT(html, HasSubstr("SYSOP"));
  EXPECT_THAT(html, Not(HasSubstr("CAF")));
  EXPECT_THAT(html, Not(HasSubstr("<th scope=\"row\">NETMAIL")));
  EXPECT_THAT(html, HasSubstr("<li>NETMAIL</li>"));  // the unused areas stay whole
}

// The history part: the daily totals drawn as one path of bars scaled to
// the busiest day, every area of the store with its periods and its own
// chart, those the run did not name marked.
TEST_F(HtmlPageTest, TheHistoryPartChartsTheStore) {
  constexpr std::int32_t today = 2461411;  // 2027-01-05
  HistoryFigures history;
  history.today = today;
  history.span = StoreSpan{today - 400, today};
  std::vector<std::int64_t> last90(dailyCountDays, 0);
  last90[0] = 2;
  last90[89] = 4;
  history.areas = {{"GONE<", 0, 0, 3, 9, std::nullopt, std::nullopt, today - 400, today - 200,
                    std::vector<std::int64_t>(dailyCountDays, 0)},
                   {"SYSOP", 4, 6, 6, 6, 11, 2, today - 89, today, last90}};
  history.daily = {{today - 89, 2}, {today - 1, 0}, {today, 4}};

  EXPECT_THAT(page(sample()), Not(HasSubstr("<svg")));
  const std::string html = page(sample(), 0, &history);
  EXPECT_THAT(html, HasSubstr("The history holds the days from <time datetime=\"2025-12-01\">"
                              "2025-12-01</time> to <time datetime=\"2027-01-05\">"));
  EXPECT_THAT(html, HasSubstr("<path class=\"bars\" d=\"M2 100V50M358 100V0\"/>"));
  EXPECT_THAT(html, HasSubstr("the busiest day 2027-01-05 with 4."));
  EXPECT_THAT(html, HasSubstr("2 areas, most messages exported of all time first"));
  const std::size_t gone = html.find(
      "<th scope=\"row\">GONE&lt; <span class=\"note\">not in "
      "this run</span></th><td class=\"number\">0</td><td "
      "class=\"number\">0</td><td class=\"number\">3</td><td "
      "class=\"number\">9</td>");
  const std::size_t sysop = html.find("<th scope=\"row\">SYSOP</th><td class=\"number\">4</td>");
  ASSERT_NE(gone, std::string::npos);
  ASSERT_NE(sysop, std::string::npos);
  EXPECT_LT(gone, sysop);
  EXPECT_THAT(html, HasSubstr("<path class=\"bars\" d=\"\"/></svg><p class=\"span\">First export "
                              "2025-12-01, last 2026-06-19.</p>"));
  EXPECT_THAT(html, HasSubstr("<path class=\"bars\" d=\"M1 100V50M179 100V0\"/></svg><p "
                              "class=\"span\">First export 2026-10-08, last 2027-01-05; 11 "
                              "imported, 2 duplicates.</p>"));
}

TEST_F(HtmlPageTest, APeriodWithoutDatesOrAreas) {
  AreaReport report;
  report.windowDays = 7;
  std::string html = page(report);
  EXPECT_THAT(html, HasSubstr("No dated line inside the window of 7 days."));
  EXPECT_THAT(html, HasSubstr("No area exported messages in the window."));
  EXPECT_THAT(html, HasSubstr("<p>None.</p>"));

  // A dated line whose first characters are not a date shows them as they
  // are.
  report.firstDateText = "4-7-93\x1b ";
  report.lastDateText = "04-07-93";
  report.lastDate = CalendarDate{1993, 4, 7};
  report.dayCount = 1;
  html = page(report);
  EXPECT_THAT(html, HasSubstr("From 4-7-93\u241b  to <time datetime=\"1993-04-07\">"));
  EXPECT_THAT(html, HasSubstr(", 1 day with"));
}

}  // namespace
}  // namespace quorvex
