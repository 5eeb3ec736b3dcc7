// The history store at the size of a busy board's ten years: 3650 days of
// 1000 areas each (3.65 million rows). Builds the store once (or reuses the
// one named), then prints its size, the time of a daily run's part (the
// open, the days added, the commit; the check of every page apart), of the
// queries the outputs make, and of the page and the JSON file of a run of
// all 1000 areas written with the store's figures and without them. Each
// time is the median of several rounds.
//
//   history_bench [STORE] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "basic/failure.hpp"
#include "bulletin/area_report.hpp"
#include "bulletin/html_page.hpp"
#include "bulletin/json_report.hpp"
#include "bulletin/output_job.hpp"
#include "history/history_store.hpp"
#include "host/host_file_system.hpp"

namespace {

using quorvex::AreaDayCounts;
using quorvex::DayContribution;
using quorvex::HistoryStore;

constexpr int areaCount = 1000;
constexpr int dayCount = 3650;
constexpr std::int32_t today = 2461411;

std::vector<std::string> areaNames() {
  std::vector<std::string> names;
  for (int n = 0; n < areaCount; ++n) names.push_back("FIDONET.AREA." + std::to_string(n));
  return names;
}

// The day's counts: a few hundred messages for busy areas, a few for
// quiet ones, varying from day to day.
DayContribution dayOf(const std::vector<std::string>& names, std::int32_t day, int salt) {
  DayContribution contribution{day, 20000, true, {}};
  contribution.areas.reserve(names.size());
  for (std::size_t n = 0; n < names.size(); ++n) {
    const auto mix = static_cast<std::int64_t>((n * std::size_t{2654435761U} +
                                                std::size_t{static_cast<unsigned>(day)} * 40503U +
                                                static_cast<unsigned>(salt)) %
                                               997U);
    contribution.areas.push_back(AreaDayCounts{names[n], mix % (n < 50 ? 400 : 12), mix % 7, 0});
  }
  return contribution;
}

double medianMilliseconds(int rounds, const std::function<void()>& call) {
  std::vector<double> times;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// A run's report that names every area of the store, busiest first.
quorvex::AreaReport reportOf(const quorvex::HistoryFigures& figures) {
  quorvex::AreaReport report;
  report.firstDateText = "12-30-26";
  report.lastDateText = "01-05-27";
  report.firstDate = quorvex::CalendarDate{2026, 12, 30};
  report.lastDate = quorvex::CalendarDate{2027, 1, 5};
  report.dayCount = 7;
  report.windowDays = 7;
  int rank = 0;
  for (const quorvex::AreaHistory& area : figures.areas) {
    const auto sent = static_cast<double>(area.last7);
    report.exportTotal += static_cast<quorvex::Single>(sent);
    report.areas.push_back({++rank, area.area, 7, sent, 0, 0, false, area.area.substr(0, 8)});
  }
  return report;
}

class NoScreen final : public quorvex::ByteSink {
 public:
  void write(std::string_view /*bytes*/) override {}
};

// The time of one output written to the current directory, with the
// store's figures or without them.
double outputMilliseconds(int rounds, quorvex::OutputWriter writer, const char* name,
                          const quorvex::AreaReport& report,
                          const quorvex::HistoryFigures* figures) {
  return medianMilliseconds(rounds, [&] {
    quorvex::HostFileSystem disk;
    quorvex::FileTable files(disk);
    NoScreen screen;
    quorvex::Console console{quorvex::ConsoleSetup{.stream = &screen}};
    const quorvex::OutputChoices choices;
    writer(name, quorvex::OutputJob{report, choices, files, console, figures});
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "history_bench.db";
  const int rounds = argc > 2 ? std::stoi(argv[2]) : 5;
  const std::vector<std::string> names = areaNames();
  try {
    if (!std::filesystem::exists(path)) {
      const auto start = std::chrono::steady_clock::now();
      HistoryStore store = HistoryStore::openForRun(path);
      for (int back = dayCount - 1; back >= 0; --back) {
        store.addDay(dayOf(names, today - back, 0));
      }
      store.commit();
      std::printf("built %d days of %d areas in %.1f s\n", dayCount, areaCount,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("store size: %.1f MB\n",
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);

    // A daily run reads the log and the copy the window needs: yesterday and
    // the day before unchanged, today grown since the last run.
    int salt = 0;
    const double open = medianMilliseconds(rounds, [&] { HistoryStore::openForRun(path); });
    const double daily = medianMilliseconds(rounds, [&] {
      HistoryStore store = HistoryStore::openForRun(path);
      store.addDay(dayOf(names, today - 2, 0));
      store.addDay(dayOf(names, today - 1, 0));
      ++salt;
      DayContribution grown = dayOf(names, today, salt);
      grown.whole = false;
      grown.lines = 20000 + salt;
      store.addDay(grown);
      store.commit();
    });
    const double whole = medianMilliseconds(rounds, [&] { HistoryStore::checkWhole(path); });
    std::printf("open for a run (lock, version, small tables checked): %.1f ms\n", open);
    std::printf("checkWhole (every page): %.1f ms\n", whole);
    std::printf("daily run (open, three days added, commit): %.1f ms\n", daily);

    HistoryStore reader = HistoryStore::openToRead(path);
    const double histories = medianMilliseconds(rounds, [&] { (void)reader.areaHistories(today); });
    const double totals = medianMilliseconds(
        rounds, [&] { (void)reader.dailyTotals(today - (quorvex::dailyCountDays - 1), today); });
    const double span = medianMilliseconds(rounds, [&] { (void)reader.span(); });
    std::printf("areaHistories (7, 30, 365 days, all time, ends, 90 days): %.1f ms\n", histories);
    std::printf("dailyTotals of 90 days: %.2f ms\n", totals);
    std::printf("span: %.3f ms\n", span);

    // What the store adds to the page and the JSON file: its figures read,
    // and both outputs written with them rather than without.
    const double figuresRead = medianMilliseconds(rounds, [&] { (void)reader.figures(today); });
    const quorvex::HistoryFigures figures = reader.figures(today);
    const quorvex::AreaReport report = reportOf(figures);
    const std::filesystem::path outputs =
        std::filesystem::temp_directory_path() / "history_bench_outputs";
    std::filesystem::create_directories(outputs);
    std::filesystem::current_path(outputs);
    const double pageWithout =
        outputMilliseconds(rounds, quorvex::writeHtmlPage, "STATS.HTM", report, nullptr);
    const double pageWith =
        outputMilliseconds(rounds, quorvex::writeHtmlPage, "STATS.HTM", report, &figures);
    const double jsonWithout =
        outputMilliseconds(rounds, quorvex::writeJsonReport, "STATS.JSN", report, nullptr);
    const double jsonWith =
        outputMilliseconds(rounds, quorvex::writeJsonReport, "STATS.JSN", report, &figures);
    std::printf("figures (areaHistories, dailyTotals, span): %.1f ms\n", figuresRead);
    std::printf("page of %zu areas: %.1f ms without history, %.1f ms with it\n",
                report.areas.size(), pageWithout, pageWith);
    std::printf("JSON of %zu areas: %.1f ms without history, %.1f ms with it\n",
                report.areas.size(), jsonWithout, jsonWith);
    std::printf("added by the history: %.1f ms\n",
                figuresRead + pageWith - pageWithout + jsonWith - jsonWithout);
    std::printf("page %.1f MB, JSON %.1f MB\n",
                static_cast<double>(std::filesystem::file_size(outputs / "STATS.HTM")) / 1e6,
                static_cast<double>(std::filesystem::file_size(outputs / "STATS.JSN")) / 1e6);
    std::filesystem::remove_all(outputs);
  } catch (const quorvex::RunFailure& failure) {
    std::fprintf(stderr, "history_bench: %s on %s (%s)\n", failure.what(), path.c_str(),
                 failure.subject().reason.c_str());
    return 1;
  }
  return 0;
}
