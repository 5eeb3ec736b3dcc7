// Microbenchmarks of the hot paths of a scan, each on lines of a generated
// activity log: reading lines through the FileTable from the host's disk, the
// working form and key text of a line, reading numbers from key and count
// texts, the export tally with 10 and with 1000 areas, the redirected stream
// printer, and the whole scan put together. Throughput is reported per byte
// or per line so that the figures compare with those of run_benchmarks.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "basic/number_reading.hpp"
#include "basic/text_ops.hpp"
#include "disk/line_files.hpp"
#include "host/host_file_system.hpp"
#include "log_generator.hpp"
#include "scan/area_table.hpp"
#include "scan/log_scanner.hpp"
#include "screen/console.hpp"

namespace {

using quorvex::bench::CivilDate;

constexpr CivilDate logEnd = {2024, 3, 15};
constexpr int logSpanDays = 30;

// Generated logs in a directory of their own under /tmp (a name that keeps
// to the 8.3 rules of the paths), removed when the benchmarks end.
class LogFiles {
 public:
  LogFiles() {
    std::array<char, 32> pattern{};
    std::snprintf(pattern.data(), pattern.size(), "/tmp/qvXXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern.data();
  }
  ~LogFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  LogFiles(const LogFiles&) = delete;
  LogFiles& operator=(const LogFiles&) = delete;

  // The path of a log of this size with this many areas, written on first use.
  const std::string& log(std::uint64_t size, int areas) {
    const auto key = std::make_pair(size, areas);
    auto found = paths_.find(key);
    if (found != paths_.end()) return found->second;
    const std::string path =
        directory_ + "/L" + std::to_string(paths_.size()) + ".LOG";  // 8.3 names
    quorvex::bench::LogOptions options;
    options.size = size;
    options.areas = areas;
    options.end = logEnd;
    options.spanDays = logSpanDays;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    quorvex::bench::LogSummary summary;
    if (fd < 0 || !quorvex::bench::writeLog(options, fd, summary) || ::close(fd) != 0) {
      throw std::runtime_error("cannot write " + path);
    }
    return paths_.emplace(key, path).first->second;
  }

 private:
  std::string directory_;
  std::map<std::pair<std::uint64_t, int>, std::string> paths_;
};

LogFiles& logFiles() {
  static LogFiles files;
  return files;
}

// The raw lines of a generated log, read through the FileTable.
const std::vector<std::string>& logLines(int areas) {
  static std::map<int, std::vector<std::string>> cache;
  auto found = cache.find(areas);
  if (found != cache.end()) return found->second;
  quorvex::HostFileSystem disk;
  quorvex::FileTable files(disk);
  files.openLineFile(logFiles().log(1u << 20, areas), 1, quorvex::FileMode::input);
  std::vector<std::string> lines;
  quorvex::Text line;
  while (!files.atEnd(1)) {
    files.readLineInto(1, line);
    lines.push_back(line);
  }
  files.closeFile(1);
  return cache.emplace(areas, std::move(lines)).first->second;
}

std::string workingForm(std::string_view raw) {
  std::string working;
  quorvex::upperCaseInto(quorvex::trimBoth(raw), working);
  return working;
}

std::string keyText(std::string_view working) {
  std::string key(quorvex::midPart(working, 7, 2));
  key += quorvex::leftPart(working, 2);
  key += quorvex::midPart(working, 4, 2);
  return key;
}

// The working forms of the export lines of a log, with the position of the
// marker in each.
struct ExportLine {
  std::string working;
  int exportedPos;
};

std::vector<ExportLine> exportLines(int areas) {
  std::vector<ExportLine> lines;
  for (const std::string& raw : logLines(areas)) {
    std::string working = workingForm(raw);
    if (quorvex::leftPart(working, 8) != "MESSAGES") continue;
    const int at = quorvex::findText(working, "EXPORTED :");
    if (at > 0) lines.push_back(ExportLine{std::move(working), at});
  }
  return lines;
}

// Items of all passes: the iterations times the items of one pass.
std::int64_t perPass(const benchmark::State& state, std::size_t items) {
  return static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(items);
}

std::int64_t totalBytes(const std::vector<std::string>& lines) {
  std::int64_t bytes = 0;
  for (const std::string& line : lines) bytes += static_cast<std::int64_t>(line.size()) + 2;
  return bytes;
}

class NullSink final : public quorvex::ByteSink {
 public:
  void write(std::string_view bytes) override { written_ += bytes.size(); }
  std::size_t written() const { return written_; }

 private:
  std::size_t written_ = 0;
};

class FixedClock final : public quorvex::Clock {
 public:
  quorvex::CalendarDate today() override { return {logEnd.year, logEnd.month, logEnd.day}; }
};

// readLineInto over a whole log on the host's disk (in the page cache after
// the first pass), through the 512-byte buffer.
void benchReadLineInto(benchmark::State& state) {
  const std::string& path = logFiles().log(static_cast<std::uint64_t>(state.range(0)) << 20, 100);
  quorvex::HostFileSystem disk;
  quorvex::FileTable files(disk);
  quorvex::Text line;
  std::int64_t lines = 0;
  for (auto _ : state) {
    files.openLineFile(path, 1, quorvex::FileMode::input);
    while (!files.atEnd(1)) {
      files.readLineInto(1, line);
      ++lines;
    }
    files.closeFile(1);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
  state.SetItemsProcessed(lines);
}
BENCHMARK(benchReadLineInto)->Arg(16)->Unit(benchmark::kMillisecond);

// trimBoth and upperCaseInto into a kept buffer: the working form of every line.
void benchWorkingForm(benchmark::State& state) {
  const std::vector<std::string>& lines = logLines(100);
  quorvex::Text working;
  for (auto _ : state) {
    for (const std::string& raw : lines) {
      quorvex::upperCaseInto(quorvex::trimBoth(raw), working);
      benchmark::DoNotOptimize(working.data());
    }
  }
  state.SetItemsProcessed(perPass(state, lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * totalBytes(lines));
}
BENCHMARK(benchWorkingForm);

// The three midPart/leftPart pieces of the key text, copied into a small
// fixed buffer as the scanner does.
void benchKeyText(benchmark::State& state) {
  std::vector<std::string> working;
  for (const std::string& raw : logLines(100)) working.push_back(workingForm(raw));
  for (auto _ : state) {
    for (const std::string& line : working) {
      std::array<char, 6> key{};
      std::size_t length = quorvex::midPart(line, 7, 2).copy(key.data(), 2);
      length += quorvex::leftPart(line, 2).copy(key.data() + length, 2);
      length += quorvex::midPart(line, 4, 2).copy(key.data() + length, 2);
      benchmark::DoNotOptimize(key.data());
      benchmark::DoNotOptimize(length);
    }
  }
  state.SetItemsProcessed(perPass(state, working.size()));
}
BENCHMARK(benchKeyText);

// numberFromText on the key texts of every line (mostly letters, which read
// as 0; YYMMDD on the dated lines).
void benchNumberFromKeyText(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const std::string& raw : logLines(100)) keys.push_back(keyText(workingForm(raw)));
  for (auto _ : state) {
    for (const std::string& key : keys) benchmark::DoNotOptimize(quorvex::numberFromText(key));
  }
  state.SetItemsProcessed(perPass(state, keys.size()));
}
BENCHMARK(benchNumberFromKeyText);

// numberFromText on the key texts of the dated lines alone.
void benchNumberFromDateKey(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const std::string& raw : logLines(100)) {
    std::string key = keyText(workingForm(raw));
    if (!key.empty() && key[0] >= '0' && key[0] <= '9') keys.push_back(std::move(key));
  }
  for (auto _ : state) {
    for (const std::string& key : keys) benchmark::DoNotOptimize(quorvex::numberFromText(key));
  }
  state.SetItemsProcessed(perPass(state, keys.size()));
}
BENCHMARK(benchNumberFromDateKey);

// numberFromText on the trimmed count texts of the export lines.
void benchNumberFromCountText(benchmark::State& state) {
  std::vector<std::string> counts;
  for (const ExportLine& line : exportLines(100)) {
    const int inPos = quorvex::findText(line.working, "IN");
    const int start = line.exportedPos + 10;
    counts.emplace_back(quorvex::trimBoth(quorvex::midPart(line.working, start, inPos - start)));
  }
  for (auto _ : state) {
    for (const std::string& count : counts) {
      benchmark::DoNotOptimize(quorvex::numberFromText(count));
    }
  }
  state.SetItemsProcessed(perPass(state, counts.size()));
}
BENCHMARK(benchNumberFromCountText);

// tallyExportLine on the export lines of a board with this many areas, the
// table already holding them (the steady state of a long scan).
void benchTallyExportLine(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  const std::vector<ExportLine> lines = exportLines(areas);
  auto table = std::make_unique<quorvex::AreaTable>();
  quorvex::ScanState scan;
  scan.dayCount = 1;
  for (const ExportLine& line : lines) {
    quorvex::tallyExportLine(line.working, line.exportedPos, *table, scan);
  }
  for (auto _ : state) {
    for (const ExportLine& line : lines) {
      quorvex::tallyExportLine(line.working, line.exportedPos, *table, scan);
    }
  }
  benchmark::DoNotOptimize(table->slot(1).sent);
  state.counters["areas"] = static_cast<double>(table->usedSlots());
  state.SetItemsProcessed(perPass(state, lines.size()));
}
BENCHMARK(benchTallyExportLine)->Arg(10)->Arg(1000);

// The redirected stream printer: every raw line echoed with a line end into
// a sink that only counts the bytes.
void benchStreamEcho(benchmark::State& state) {
  const std::vector<std::string>& lines = logLines(100);
  NullSink sink;
  quorvex::ConsoleSetup setup;
  setup.stream = &sink;
  quorvex::Console console(setup);
  for (auto _ : state) {
    for (const std::string& raw : lines) console.printText(raw, quorvex::PrintEnding::lineEnd);
  }
  console.finish();
  benchmark::DoNotOptimize(sink.written());
  state.SetItemsProcessed(perPass(state, lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * totalBytes(lines));
}
BENCHMARK(benchStreamEcho);

// The status header as the scanner draws it at every dated line inside the
// window, into the redirected stream.
void benchStreamHeader(benchmark::State& state) {
  NullSink sink;
  quorvex::ConsoleSetup setup;
  setup.stream = &sink;
  quorvex::Console console(setup);
  const std::string dated = "03-15-24 06:15 Mail run started";
  float dayCount = 1;
  for (auto _ : state) {
    console.setTextWindow(1, 23);
    console.clearScreen();
    console.setColour(15, 1);
    console.printText("Start -=> ", quorvex::PrintEnding::noLineEnd);
    console.printText("02-15-24", quorvex::PrintEnding::nextZone);
    console.printText("03-15-24", quorvex::PrintEnding::noLineEnd);
    console.printText(" <=- Ending   Days =", quorvex::PrintEnding::noLineEnd);
    console.printNumber(dayCount, quorvex::PrintEnding::noLineEnd);
    console.printText("  ", quorvex::PrintEnding::noLineEnd);
    console.printText(dated, quorvex::PrintEnding::lineEnd);
    console.setTextWindow(3, 20);
    console.setColour(15, 0);
    dayCount = dayCount >= 30 ? 10 : dayCount + 1;
  }
  console.finish();
  benchmark::DoNotOptimize(sink.written());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(benchStreamHeader);

// The whole scan of a log on the host's disk with every line inside the
// window, echoing into the redirected stream: the in-process ceiling of a run.
void benchScanLog(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  const std::string& path = logFiles().log(16u << 20, areas);
  quorvex::HostFileSystem disk;
  quorvex::FileTable files(disk);
  NullSink sink;
  FixedClock clock;
  quorvex::ConsoleSetup setup;
  setup.stream = &sink;
  setup.clock = &clock;
  quorvex::Console console(setup);
  const quorvex::Single days = logSpanDays + 2;
  for (auto _ : state) {
    quorvex::ScanState scan;
    auto table = std::make_unique<quorvex::AreaTable>();
    scanLog(path, days, scan, *table, files, console);
    benchmark::DoNotOptimize(table->slot(1).sent);
  }
  console.finish();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(benchScanLog)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
