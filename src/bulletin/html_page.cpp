// Writes the page line by line: its head with the style sheet, the period,
// the table of areas and the list of unused ones.
#include "bulletin/html_page.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "basic/cp437.hpp"
#include "basic/number_text.hpp"
#include "basic/utf8.hpp"
#include "bulletin/history_report.hpp"
#include "scan/day_number.hpp"

namespace quorvex {
namespace {

constexpr std::string_view removedNotice = "This Conference Has Been Removed From Service";

// Dark, like a caller's terminal. The fixed table layout keeps every column
// inside the page on screens from a phone's 390 pixels up, with long names
// wrapped.
constexpr std::string_view styleSheet = R"(:root { color-scheme: dark; }
body { margin: 0; background: #0b0f1a; color: #e6e6e6;
  font: 16px/1.4 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif; }
main { max-width: 60rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.5rem; margin: 0 0 .25rem; color: #ffffff; }
h2 { font-size: 1.15rem; margin: 1.5rem 0 .5rem; color: #ffd75f; }
.period { margin: 0 0 1rem; color: #9ecbff; }
table { width: 100%; border-collapse: collapse; table-layout: fixed; }
caption { text-align: left; padding: 0 0 .5rem; color: #b0b0b0; }
th, td { padding: .35rem .4rem; vertical-align: top; }
tbody th, td { overflow-wrap: anywhere; }
thead th { text-align: left; color: #ffd75f; border-bottom: 2px solid #ffd75f; }
tbody tr { border-bottom: 1px solid #1f2a3d; }
tbody th { text-align: left; font-weight: 600; font-family: ui-monospace, "DejaVu Sans Mono", monospace; }
.rank { width: 2.6rem; }
.days { width: 3.6rem; }
.sent { width: 5rem; }
.name { width: 34%; }
.figures .name { width: 26%; }
td.number, thead th.number { text-align: right; font-variant-numeric: tabular-nums; }
.share { display: flex; align-items: center; gap: .4rem; }
.track { flex: 1 1 auto; min-width: 0; height: .9rem; background: #1a2333; }
.bar { display: block; height: 100%; background: #5fd75f; }
.percent { flex: 0 0 auto; min-width: 4ch; text-align: right; font-variant-numeric: tabular-nums; }
tr.removed td.removal { color: #ff875f; font-style: italic; }
.unused { margin: 0; padding-left: 1.25rem; columns: 12rem; }
.unused li { font-family: ui-monospace, "DejaVu Sans Mono", monospace; overflow-wrap: anywhere; }
footer { margin-top: 2rem; color: #808080; font-size: .9rem; }
figure { margin: 0 0 1rem; }
figcaption { color: #b0b0b0; font-size: .9rem; }
svg { display: block; width: 100%; }
svg.daily { height: 8rem; background: #111827; }
svg.spark { height: 1.6rem; background: #111827; }
.bars { stroke: #5fd75f; }
svg.daily .bars { stroke-width: 3; }
svg.spark .bars { stroke-width: 1.4; }
.count { width: 4.6rem; }
tbody tr.area { border-bottom: 0; }
tr.trend td { padding-top: 0; }
.note, .span { color: #b0b0b0; font-size: .85rem; font-weight: 400; }
.span { margin: .2rem 0 0; }
@media (max-width: 30rem) {
  body { font-size: 15px; }
  main { padding: .6rem; }
  th, td { padding: .3rem .2rem; }
  .rank { width: 2rem; }
  .days { width: 3.2rem; }
  .sent { width: 3.8rem; }
  .name { width: 30%; }
  .figures .name { width: 24%; }
  .figures .days { width: 2.4rem; }
  .figures .sent { width: 3.1rem; }
  .figures thead th, .figures td.number, .figures td.removal { font-size: .8rem; }
  .count { width: 3.6rem; }
})";

// Expects UTF-8 or plain ASCII and passes bytes of 0x80 and above through unchanged. Both kinds of
// quote are escaped as well, so the result can stand inside an attribute value and not just
// between tags.
void appendEscaped(Text& out, std::string_view s) {
  for (const char c : s) {
    switch (c) {
      case '&':
        out.append("&amp;");
        break;
      case '<':
        out.append("&lt;");
        break;
      case '>':
        out.append("&gt;");
        break;
      case '"':
        out.append("&quot;");
        break;
      case '\'':
        out.append("&#39;");
        break;
      default:
        out.push_back(c);
    }
  }
}

// Blanks around the number are trimmed, which the callers rely on when they compare the text with
// "1" to choose between singular and plural.
Text decimalOf(double value) {
  return Text(trimBoth(doubleText(value)));
}

// A date of the period: the calendar date where the log's string reads as
// one, else the string as the log has it.
void appendPeriodDate(Text& out, std::string_view asLogged,
                      const std::optional<CalendarDate>& date) {
  if (date) {
    const Text iso = isoDateOf(*date);
    out.append("<time datetime=\"").append(iso).append("\">").append(iso).append("</time>");
  } else {
    appendHtmlText(out, asLogged);
  }
}

// Writes one paragraph with one of three endings. An empty first date means that no dated line
// fell inside the window, and the paragraph then names the window's length alone. Otherwise the
// dates and the day count are followed by the exported, imported and duplicate totals when the
// report has figures, or by the export total when it has none.
void appendPeriod(Text& out, const AreaReport& report) {
  out.append("<p class=\"period\">");
  if (report.firstDateText.empty()) {
    out.append("No dated line inside the window of ").append(decimalOf(report.windowDays));
    out.append(" days.</p>");
    return;
  }
  out.append("From ");
  appendPeriodDate(out, report.firstDateText, report.firstDate);
  out.append(" to ");
  appendPeriodDate(out, report.lastDateText, report.lastDate);
  const Text days = decimalOf(report.dayCount);
  out.append(", ").append(days).append(days == "1" ? " day" : " days");
  out.append(" with mail runs; ");
  if (report.hasFigures) {
    // The exports themselves, whatever figure the table counts.
    out.append(decimalOf(report.figureTotals.exported)).append(" messages exported, ");
    out.append(decimalOf(report.figureTotals.imported)).append(" imported, ");
    const Text duplicates = decimalOf(report.figureTotals.duplicates);
    out.append(duplicates).append(duplicates == "1" ? " duplicate.</p>" : " duplicates.</p>");
    return;
  }
  out.append(decimalOf(report.exportTotal)).append(" messages exported.</p>");
}

// The cells have to match the column heads that writeHtmlPage writes: five in a plain table, seven
// with figures. For a removed area the notice takes the place of the share cell, so the number of
// cells stays the same.
void appendRow(Text& out, const ReportedArea& area, bool hasFigures) {
  out.append(area.removed ? "<tr class=\"removed\">" : "<tr>");
  out.append("<td class=\"number\">").append(std::to_string(area.rank)).append("</td>");
  out.append("<th scope=\"row\">");
  appendHtmlText(out, area.name);
  out.append("</th>");
  out.append("<td class=\"number\">").append(decimalOf(area.daysActive)).append("</td>");
  out.append("<td class=\"number\">").append(decimalOf(area.sent)).append("</td>");
  if (hasFigures) {
    out.append("<td class=\"number\">").append(decimalOf(area.figures.imported)).append("</td>");
    out.append("<td class=\"number\">").append(decimalOf(area.figures.duplicates)).append("</td>");
  }
  if (area.removed) {
    out.append("<td class=\"removal\">").append(removedNotice).append("</td>");
  } else {
    // Two per cent of the track per cell: 50 cells fill it.
    out.append("<td><div class=\"share\"><div class=\"track\"><div class=\"bar\" style=\"width:");
    out.append(std::to_string(area.barCells * 2)).append("%\"></div></div>");
    out.append("<span class=\"percent\">").append(decimalOf(area.percent));
    out.append("%</span></div></td>");
  }
  out.append("</tr>");
}

void appendInteger(Text& out, std::int64_t value) {
  // The longest 64-bit value has 19 digits and a sign, 20 characters, so the conversion cannot run
  // out of room.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

Text isoDateOfDay(std::int32_t day) {
  return isoDateOf(calendarDateOf(day));
}

// The bars of a chart as one path: a vertical stroke per day of `pitch`
// units, as high as its share of the chart's largest day (at least one unit
// for a day with any), on a chart 100 units high. A day without messages,
// or held by no log, draws nothing.
template <typename CountOf>
void appendBars(Text& out, std::size_t days, int pitch, CountOf countOf) {
  // The first pass finds the largest day, which sets the scale; the second draws. When no day has
  // a message the path stays empty, and the division by the largest count is not reached.
  std::int64_t most = 0;
  for (std::size_t i = 0; i < days; ++i) most = std::max(most, countOf(i));
  out.append("<path class=\"bars\" d=\"");
  if (most > 0) {
    for (std::size_t i = 0; i < days; ++i) {
      const std::int64_t count = countOf(i);
      if (count <= 0) continue;
      // The division drops fractions: with a largest day of 40, a count of 10 is 25 units high and
      // its stroke ends at y 75, since y grows downwards. A count of 1 beside 400 would come to 0,
      // so it is raised to 1 to stay visible.
      const std::int64_t height = std::max<std::int64_t>(1, count * 100 / most);
      out.append("M");
      // Half the pitch puts the stroke in the middle of its day. At a pitch of 4, day 0 stands at
      // x 2 and day 89 at x 358, inside a chart 360 units wide.
      appendInteger(out, static_cast<std::int64_t>(i) * pitch + pitch / 2);
      out.append(" 100V");
      appendInteger(out, 100 - height);
    }
  }
  out.append("\"/>");
}

// The history store's part of the page: the chart of the daily totals of
// the last 90 days, then every area of the store, most all-time messages
// first, with its periods and the chart of its last 90 days. Areas that
// this run's log did not name are listed too, marked.
template <typename LineWriter>
void writeHistory(const LineWriter& line, const HistoryFigures& history, const AreaReport& report) {
  Text part;
  line("<h2>History</h2>");
  part = "<p class=\"period\">";
  if (history.span) {
    const Text first = isoDateOfDay(history.span->firstDay);
    const Text last = isoDateOfDay(history.span->lastDay);
    part.append("The history holds the days from <time datetime=\"").append(first).append("\">");
    part.append(first).append("</time> to <time datetime=\"").append(last).append("\">");
    part.append(last).append("</time>.</p>");
  } else {
    part.append("The history holds no day yet.</p>");
  }
  line(part);

  // Today is one of the days shown, so the first lies one day less than the chart's length back.
  const std::int32_t dailyFrom = history.today - (dailyCountDays - 1);
  std::vector<std::int64_t> totals(dailyCountDays, 0);
  std::int64_t busiest = 0;
  std::int32_t busiestDay = 0;
  for (const DayTotal& total : history.daily) {
    // The day's distance from the first one becomes the index below, so days before the window or
    // after today have to be dropped here; they would index outside the vector. Days that the
    // store does not list keep their 0.
    if (total.day < dailyFrom || total.day > history.today) continue;
    totals[static_cast<std::size_t>(total.day - dailyFrom)] = total.exported;
    // With equal totals the day listed first stays the busiest. If no day has a message, busiest
    // stays 0 and the caption leaves the phrase out.
    if (total.exported > busiest) {
      busiest = total.exported;
      busiestDay = total.day;
    }
  }
  const Text from = isoDateOfDay(dailyFrom);
  const Text to = isoDateOfDay(history.today);
  line("<figure>");
  // The label goes into an attribute and a title without escaping, because it is made of fixed
  // words and ISO dates.
  const Text label = "Messages exported per day from " + from + " to " + to;
  // The width of 360 units is 90 days at the pitch of 4 passed to appendBars, so a change to the
  // day count or the pitch needs a change here. Without a fixed aspect ratio the chart stretches
  // to the width of the page.
  part = "<svg class=\"daily\" viewBox=\"0 0 360 100\" preserveAspectRatio=\"none\" ";
  part.append("role=\"img\" aria-label=\"");
  part.append(label).append("\"><title>").append(label).append("</title>");
  appendBars(part, totals.size(), 4, [&](std::size_t i) { return totals[i]; });
  part.append("</svg>");
  line(part);
  part = "<figcaption>Messages exported per day, all areas, from ";
  part.append(from).append(" to ").append(to);
  if (busiest > 0) {
    part.append("; the busiest day ").append(isoDateOfDay(busiestDay)).append(" with ");
    appendInteger(part, busiest);
  }
  part.append(".</figcaption>");
  line(part);
  line("</figure>");

  const std::vector<const AreaHistory*> areas = areasByAllTime(history);
  if (areas.empty()) {
    line("<p>The history holds no area yet.</p>");
    return;
  }
  // The set holds views of the report's names, not copies, so it may not outlive the report. It
  // gives a quick test of whether an area of the store is also among this run's ranked areas.
  std::unordered_set<std::string_view> reported;
  for (const ReportedArea& area : report.areas) reported.insert(area.name);
  line("<table class=\"history\">");
  part = "<caption>";
  appendInteger(part, static_cast<std::int64_t>(areas.size()));
  part.append(areas.size() == 1 ? " area" : " areas");
  part.append(", most messages exported of all time first; each chart shows the last 90 days.");
  part.append("</caption>");
  line(part);
  line(
      "<colgroup><col class=\"name\"><col class=\"count\"><col class=\"count\"><col "
      "class=\"count\"><col class=\"count\"></colgroup>");
  line(
      "<thead><tr><th scope=\"col\">Area</th><th scope=\"col\" class=\"number\">7 days</th>"
      "<th scope=\"col\" class=\"number\">30 days</th><th scope=\"col\" "
      "class=\"number\">365 days</th><th scope=\"col\" class=\"number\">All "
      "time</th></tr></thead>");
  line("<tbody>");
  // An area takes two table rows, one with its counts and one with its chart and dates. The style
  // sheet removes the border under the first, so that the pair reads as one entry.
  for (const AreaHistory* area : areas) {
    part = "<tr class=\"area\"><th scope=\"row\">";
    appendHtmlText(part, area->area);
    if (!reported.contains(area->area)) part.append(" <span class=\"note\">not in this run</span>");
    part.append("</th>");
    // The order has to follow the column heads: 7 days, 30 days, 365 days, all time.
    for (const std::int64_t count : {area->last7, area->last30, area->last365, area->allTime}) {
      part.append("<td class=\"number\">");
      appendInteger(part, count);
      part.append("</td>");
    }
    part.append("</tr>");
    line(part);
    part = "<tr class=\"trend\"><td colspan=\"5\">";
    part.append("<svg class=\"spark\" viewBox=\"0 0 180 100\" preserveAspectRatio=\"none\" ");
    part.append("role=\"img\" aria-label=\"");
    appendHtmlText(part, area->area);
    part.append(": messages exported per day, the last 90 days\">");
    // The chart is scaled to this area's own busiest day, so bar heights cannot be compared
    // between areas. A pitch of 2 makes 90 days fill the 180 units of the view box.
    appendBars(part, area->last90.size(), 2, [&](std::size_t i) { return area->last90[i]; });
    part.append("</svg><p class=\"span\">");
    if (area->firstDay && area->lastDay) {
      part.append("First export ").append(isoDateOfDay(*area->firstDay));
      part.append(", last ").append(isoDateOfDay(*area->lastDay));
    } else {
      part.append("No export yet");
    }
    // An absent figure is left out of the sentence, while a known figure of 0 is written as "0
    // imported". The duplicates below are treated in the same way.
    if (area->allTimeImported) {
      part.append("; ");
      appendInteger(part, *area->allTimeImported);
      part.append(" imported");
    }
    if (area->allTimeDuplicates) {
      part.append(", ");
      appendInteger(part, *area->allTimeDuplicates);
      part.append(" duplicates");
    }
    part.append(".</p></td></tr>");
    line(part);
  }
  line("</tbody>");
  line("</table>");
}

// The board's name is UTF-8 already; the title line is code page 437.
// The figure that the order and the shares count, in the page's words.
std::string_view countedWords(CountedFigure counted) {
  // There is no default case, so a compiler can warn when a new figure is added without words. The
  // exported case shares the return after the switch, which also gives a value outside the list a
  // word.
  switch (counted) {
    case CountedFigure::imported:
      return "imported";
    case CountedFigure::all:
      return "exported and imported";
    case CountedFigure::exported:
      break;
  }
  return "exported";
}

void appendTitle(Text& out, const OutputChoices& choices) {
  if (choices.boardName.empty()) {
    appendHtmlText(out, choices.titleLine);
  } else {
    appendEscaped(out, choices.boardName);
  }
}

}  // namespace

// The conversion to UTF-8 comes first, because the escapes are ASCII and must not be converted
// again. In the loop, bytes of 128 and above are parts of longer UTF-8 sequences and go through
// one by one unchanged. A line feed in the text becomes the picture U+240A, so a name cannot break
// the page's lines.
void appendHtmlText(Text& out, std::string_view cp437Text) {
  Text utf8;
  appendUtf8OfCp437(utf8, cp437Text);
  for (const char c : utf8) {
    const auto code = static_cast<unsigned char>(c);
    // A control byte shows as its control picture: U+2400 for NUL on, U+2421
    // for DEL.
    if (code < 32) {
      appendUtf8(out, char32_t{0x2400} + code);
    } else if (code == 127) {
      appendUtf8(out, char32_t{0x2421});
    } else {
      appendEscaped(out, std::string_view(&c, 1));
    }
  }
}

// Takes a free file number, opens the file for output, writes the page from top to bottom and
// closes the file at the end. The parts that vary are built up in one reused buffer, and each
// finished line goes out through the lambda, which gives it the file's line ending.
void writeHtmlPage(const ConfiguredPath& path, const OutputJob& job) {
  const AreaReport& report = job.report;
  const OutputChoices& choices = job.choices;
  FileTable& files = job.files;
  const int fileNumber = files.freeFileNumber();
  files.openLineFile(path, fileNumber, FileMode::output);
  auto line = [&](std::string_view bytes) { files.writeLine(fileNumber, bytes); };
  Text part;

  line("<!DOCTYPE html>");
  line("<html lang=\"en\">");
  line("<head>");
  line("<meta charset=\"utf-8\">");
  line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  part = "<title>";
  appendTitle(part, choices);
  part.append("</title>");
  line(part);
  part = "<style>\n";
  part.append(styleSheet).append("\n</style>");
  // The style sheet's own lines, each ended as the file's other lines are.
  std::size_t from = 0;
  // The comparison includes the size so that the last line, which has no line feed after it, is
  // written too. For "a\nb" the loop writes from 0 to 1 and from 2 to 3, then stops as from
  // becomes 4.
  while (from <= part.size()) {
    const std::size_t end = std::min(part.find('\n', from), part.size());
    line(std::string_view(part).substr(from, end - from));
    from = end + 1;
  }
  line("</head>");
  line("<body>");
  line("<main>");
  part = "<h1>";
  appendTitle(part, choices);
  part.append("</h1>");
  line(part);
  part.clear();
  appendPeriod(part, report);
  line(part);

  const std::size_t areaCount = report.areas.size();
  std::size_t rows = areaCount;
  // A limit of 0 or less means no limit. The sign is tested before the cast, since a negative
  // value would turn into a huge unsigned one.
  if (choices.rowLimit > 0 && static_cast<std::size_t>(choices.rowLimit) < rows) {
    rows = static_cast<std::size_t>(choices.rowLimit);
  }
  line(report.hasFigures ? "<table class=\"figures\">" : "<table>");
  part = "<caption>";
  // The caption says that the table is cut short only when the limit really removed rows; a limit
  // equal to or above the number of areas reads as a full table.
  if (rows < areaCount) {
    part.append("The ").append(std::to_string(rows)).append(" busiest of ");
    part.append(std::to_string(areaCount)).append(" areas");
  } else {
    part.append(std::to_string(areaCount)).append(areaCount == 1 ? " area" : " areas");
  }
  part.append(", busiest first; each share is of all messages ")
      .append(countedWords(choices.counted))
      .append(".</caption>");
  line(part);
  if (report.hasFigures) {
    // The fixed layout takes its widths from these columns. The last one has no class, so the
    // share bar gets the width that is left over.
    line(
        "<colgroup><col class=\"rank\"><col class=\"name\"><col class=\"days\"><col "
        "class=\"sent\"><col class=\"sent\"><col class=\"sent\"><col></colgroup>");
    line(
        "<thead><tr><th scope=\"col\" class=\"number\">#</th><th scope=\"col\">Area</th>"
        "<th scope=\"col\" class=\"number\">Days</th><th scope=\"col\" class=\"number\">Sent</th>"
        "<th scope=\"col\" class=\"number\">In</th><th scope=\"col\" class=\"number\">Dupes</th>"
        "<th scope=\"col\">Share</th></tr></thead>");
  } else {
    line(
        "<colgroup><col class=\"rank\"><col class=\"name\"><col class=\"days\"><col "
        "class=\"sent\"><col></colgroup>");
    line(
        "<thead><tr><th scope=\"col\" class=\"number\">#</th><th scope=\"col\">Area</th>"
        "<th scope=\"col\" class=\"number\">Days</th><th scope=\"col\" class=\"number\">Sent</th>"
        "<th scope=\"col\">Share of messages</th></tr></thead>");
  }
  line("<tbody>");
  // A table without areas still gets one row, whose cell spans the five or seven columns of the
  // chosen layout.
  if (rows == 0) {
    part = report.hasFigures ? "<tr><td colspan=\"7\">" : "<tr><td colspan=\"5\">";
    part.append("No area ").append(countedWords(choices.counted));
    part.append(" messages in the window.</td></tr>");
    line(part);
  }
  // The rows are taken from the front of the report's list, so a limit keeps the areas that rank
  // first.
  for (std::size_t i = 0; i < rows; ++i) {
    part.clear();
    appendRow(part, report.areas[i], report.hasFigures);
    line(part);
  }
  line("</tbody>");
  line("</table>");

  line("<h2>Areas without exports</h2>");
  // The row limit does not apply to this list; it names the unused areas in full.
  if (report.unused.empty()) {
    line("<p>None.</p>");
  } else {
    line("<ul class=\"unused\">");
    for (const ReportedArea& area : report.unused) {
      part = "<li>";
      appendHtmlText(part, area.name);
      part.append("</li>");
      line(part);
    }
    line("</ul>");
  }
  // The history section is written only when the job carries a history. One that is present but
  // empty still gets its heading, an empty chart and a sentence saying that it holds no area.
  if (job.history != nullptr) writeHistory(line, *job.history, report);
  part = "<footer>";
  appendHtmlText(part, choices.creditLine);
  part.append("</footer>");
  line(part);
  line("</main>");
  line("</body>");
  line("</html>");
  files.closeFile(fileNumber);
}

}  // namespace quorvex
