// Microbenchmarks of the hot paths of a scan, each on the lines of a
// generated activity log: reading lines through the FileTable from the
// host's disk, building a line's working form and date key, parsing
// numbers from key and count strings, the export tally with 10 and with
// 1000 areas, the redirected stream printer, and the whole scan put
// together. Every byte scan (byte_scan.hpp) runs beside its plain reference
// on the inputs of its call site: the log's lines (10 to 80 bytes) or its
// read views; the area index runs beside a standard container. Throughput
// is reported per byte or per line so that the figures can be compared
// with those of run_benchmarks.sh.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/byte_scan.hpp"
#include "basic/number_reading.hpp"
#include "basic/text_ops.hpp"
#include "disk/line_files.hpp"
#include "host/host_file_system.hpp"
#include "host/terminal_painter.hpp"
#include "log_generator.hpp"
#include "scan/area_table.hpp"
#include "scan/line_head.hpp"
#include "scan/log_scanner.hpp"
#include "screen/console.hpp"

namespace {

using quorvex::bench::CivilDate;

constexpr CivilDate logEnd = {2024, 3, 15};
constexpr int logSpanDays = 30;

// Generated logs in a directory of their own under /tmp (with a name that
// follows the 8.3 rules of the paths), removed when the benchmarks end.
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

// The date key of a raw line, as the scanner extracts it.
std::string keyText(std::string_view raw) {
  const quorvex::WorkingHead head(quorvex::trimBoth(raw));
  return std::string(quorvex::KeyText(head.view()).view());
}

// The working forms of a log's export lines, with the position of the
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

// The items of all passes: the iterations times the items of one pass.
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

// The working head and the date key of every line, as the scanner builds
// them.
void benchKeyText(benchmark::State& state) {
  const std::vector<std::string>& lines = logLines(100);
  for (auto _ : state) {
    for (const std::string& raw : lines) {
      const quorvex::WorkingHead head(quorvex::trimBoth(raw));
      const quorvex::KeyText key(head.view());
      benchmark::DoNotOptimize(key.view().data());
    }
  }
  state.SetItemsProcessed(perPass(state, lines.size()));
}
BENCHMARK(benchKeyText);

// numberFromText on the date keys of every line (mostly letters, which
// parse as 0; YYMMDD on the dated lines).
void benchNumberFromKeyText(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const std::string& raw : logLines(100)) keys.push_back(keyText(raw));
  for (auto _ : state) {
    for (const std::string& key : keys) benchmark::DoNotOptimize(quorvex::numberFromText(key));
  }
  state.SetItemsProcessed(perPass(state, keys.size()));
}
BENCHMARK(benchNumberFromKeyText);

// numberFromText on the date keys of the dated lines alone.
void benchNumberFromDateKey(benchmark::State& state) {
  std::vector<std::string> keys;
  for (const std::string& raw : logLines(100)) {
    std::string key = keyText(raw);
    if (!key.empty() && key[0] >= '0' && key[0] <= '9') keys.push_back(std::move(key));
  }
  for (auto _ : state) {
    for (const std::string& key : keys) benchmark::DoNotOptimize(quorvex::numberFromText(key));
  }
  state.SetItemsProcessed(perPass(state, keys.size()));
}
BENCHMARK(benchNumberFromDateKey);

// numberFromText on the trimmed count strings of the export lines.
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

// The redirected stream printer: every raw line of the log echoed once per
// pass with a line end, as the scan echoes it, into a sink that only
// counts the bytes.
void echoEveryPass(benchmark::State& state, quorvex::Console& console, const NullSink& sink) {
  const std::vector<std::string>& lines = logLines(100);
  for (auto _ : state) {
    for (const std::string& raw : lines) console.printText(raw, quorvex::PrintEnding::lineEnd);
  }
  console.finish();
  benchmark::DoNotOptimize(sink.written());
  state.SetItemsProcessed(perPass(state, lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * totalBytes(lines));
}

void benchStreamEcho(benchmark::State& state) {
  NullSink sink;
  quorvex::ConsoleSetup setup;
  setup.stream = &sink;
  quorvex::Console console(setup);
  echoEveryPass(state, console, sink);
}
BENCHMARK(benchStreamEcho);

// The same echo on the screen model, without a painter (0) and drawn by the
// terminal painter into a sink that only counts the bytes (1): the console's
// own share of a run on a terminal.
void benchScreenEcho(benchmark::State& state) {
  NullSink sink;
  quorvex::TerminalPainter painter(sink, quorvex::TerminalSize{25, 80}, nullptr);
  quorvex::ConsoleSetup setup;
  if (state.range(0) != 0) setup.painter = &painter;
  quorvex::Console console(setup);
  console.clearScreen();
  echoEveryPass(state, console, sink);
}
BENCHMARK(benchScreenEcho)->Arg(0)->Arg(1);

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
  const std::vector<quorvex::LogFile> logFiles = {quorvex::LogFile{quorvex::ConfiguredPath(path)}};
  for (auto _ : state) {
    quorvex::ScanState scan;
    auto table = std::make_unique<quorvex::AreaTable>();
    quorvex::Warnings warnings;
    scanLogFiles(logFiles, days, scan, *table, files, console, warnings);
    benchmark::DoNotOptimize(table->slot(1).sent);
  }
  console.finish();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(benchScanLog)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The byte scans, each fast body (and its tiers) beside its reference.

// The first 1 MiB of a log as it is on disk, cut into the read views that
// reading takes one at a time.
const std::string& logBytes() {
  static const std::string bytes = [] {
    std::string all;
    for (const std::string& line : logLines(100)) {
      all += line;
      all += "\r\n";
    }
    return all;
  }();
  return bytes;
}

// Line by line through each read view, as the line file does.
template <auto find>
void benchFindLineByte(benchmark::State& state) {
  const std::string& bytes = logBytes();
  constexpr std::size_t block = quorvex::defaultReadViewSize;
  const std::size_t blocks = bytes.size() / block;
  for (auto _ : state) {
    for (std::size_t b = 0; b < blocks; ++b) {
      const char* from = bytes.data() + b * block;
      const char* const to = from + block;
      while (from != to) {
        from = find(from, to);
        if (from != to) ++from;
      }
      benchmark::DoNotOptimize(from);
    }
  }
  state.SetBytesProcessed(perPass(state, blocks * block));
}
BENCHMARK_TEMPLATE(benchFindLineByte, quorvex::findLineByte);
BENCHMARK_TEMPLATE(benchFindLineByte, quorvex::findLineByteSwar);
BENCHMARK_TEMPLATE(benchFindLineByte, quorvex::findLineByteReference);

// A search over each raw line of the log, as the console's outputs search
// the printed lines (the stream) and the runs of glyphs (the screen).
template <auto search>
void benchSearchLines(benchmark::State& state) {
  const std::vector<std::string>& lines = logLines(100);
  for (auto _ : state) {
    for (const std::string& line : lines) {
      benchmark::DoNotOptimize(search(line.data(), line.data() + line.size()));
    }
  }
  state.SetItemsProcessed(perPass(state, lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * totalBytes(lines));
}
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::holdsLineEnd);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::holdsLineEndSwar);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::holdsLineEndReference);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::findLineEnd);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::findLineEndReference);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::holdsByteBelow32);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::holdsByteBelow32Swar);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::holdsByteBelow32Reference);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::findByteBelow32);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::findByteBelow32Swar);
BENCHMARK_TEMPLATE(benchSearchLines, quorvex::findByteBelow32Reference);

// The first eight bytes of every line of at least eight, upper-cased as the
// working head takes them.
template <auto upper>
void benchUpperCaseEight(benchmark::State& state) {
  std::vector<std::uint64_t> heads;
  for (const std::string& raw : logLines(100)) {
    const std::string_view trimmed = quorvex::trimBoth(raw);
    if (trimmed.size() >= 8) heads.push_back(quorvex::loadEight(trimmed.data()));
  }
  for (auto _ : state) {
    for (std::uint64_t head : heads) benchmark::DoNotOptimize(upper(head));
  }
  state.SetItemsProcessed(perPass(state, heads.size()));
}
BENCHMARK_TEMPLATE(benchUpperCaseEight, quorvex::upperCaseEight);
BENCHMARK_TEMPLATE(benchUpperCaseEight, quorvex::upperCaseEightReference);

// The whole working form of each "MESSAGES" line, into a kept buffer.
template <auto upper>
void benchUpperCaseLines(benchmark::State& state) {
  std::vector<std::string_view> messages;
  for (const std::string& raw : logLines(100)) {
    const std::string_view trimmed = quorvex::trimBoth(raw);
    if (quorvex::WorkingHead(trimmed).view() == "MESSAGES") messages.push_back(trimmed);
  }
  std::array<char, 512> working{};
  for (auto _ : state) {
    for (std::string_view line : messages) {
      upper(line.data(), line.size(), working.data());
      benchmark::DoNotOptimize(working.data());
    }
  }
  state.SetItemsProcessed(perPass(state, messages.size()));
}
BENCHMARK_TEMPLATE(benchUpperCaseLines, quorvex::upperCaseBytes);
BENCHMARK_TEMPLATE(benchUpperCaseLines, quorvex::upperCaseBytesSwar);
BENCHMARK_TEMPLATE(benchUpperCaseLines, quorvex::upperCaseBytesReference);

// Every line (up to the 80 columns of a row) widened into a row of cells.
template <auto widen>
void benchWidenCodes(benchmark::State& state) {
  const std::vector<std::string>& lines = logLines(100);
  std::array<std::uint32_t, 80> row{};
  for (auto _ : state) {
    for (const std::string& line : lines) {
      widen(line.data(), std::min(line.size(), row.size()), quorvex::CellTail{7, 1, 0}, row.data());
      benchmark::DoNotOptimize(row.data());
    }
  }
  state.SetItemsProcessed(perPass(state, lines.size()));
}
BENCHMARK_TEMPLATE(benchWidenCodes, quorvex::widenCodes);
BENCHMARK_TEMPLATE(benchWidenCodes, quorvex::widenCodesReference);

// Every line copied into an 8 KiB output buffer, as the stream's sink does.
template <auto copy>
void benchCopyLines(benchmark::State& state) {
  const std::vector<std::string>& lines = logLines(100);
  std::vector<char> buffer(8192);
  for (auto _ : state) {
    std::size_t used = 0;
    for (const std::string& line : lines) {
      if (buffer.size() - used < line.size()) {
        benchmark::DoNotOptimize(buffer.data());
        used = 0;
      }
      copy(buffer.data() + used, line.data(), line.size());
      used += line.size();
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(perPass(state, lines.size()));
}
BENCHMARK_TEMPLATE(benchCopyLines, quorvex::copyShortBytes);
BENCHMARK_TEMPLATE(benchCopyLines, quorvex::copyShortBytesReference);

// ---------------------------------------------------------------------------
// The area index beside a standard container that gives the same slots:
// an unordered_map from name to slot, looked up by the name's view, with a
// found slot checked against its name (the records may have been swapped)
// and the first empty slot for a name not in it.
class StandardAreaNameIndex {
 public:
  int slotFor(const quorvex::AreaTable& table, std::string_view name) {
    catchUp(table);
    auto found = slots_.find(name);
    if (found != slots_.end() && quorvex::areaIdentity(table.slot(found->second)) != name) {
      rebuild(table);
      found = slots_.find(name);
    }
    if (found != slots_.end()) return found->second;
    return indexed_ < quorvex::areaSlots ? indexed_ + 1 : 0;
  }
  void filled(const quorvex::AreaTable&, int slotNumber, std::string_view name) {
    slots_.emplace(name, slotNumber);
    if (slotNumber == indexed_ + 1) indexed_ = slotNumber;
  }

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  void catchUp(const quorvex::AreaTable& table) {
    while (indexed_ < quorvex::areaSlots && table.slot(indexed_ + 1).name.bytes[0] != 0) {
      ++indexed_;
      slots_.emplace(quorvex::areaIdentity(table.slot(indexed_)), indexed_);
    }
  }
  void rebuild(const quorvex::AreaTable& table) {
    slots_.clear();
    indexed_ = 0;
    catchUp(table);
  }

  std::unordered_map<std::string, int, NameHash, std::equal_to<>> slots_;
  int indexed_ = 0;
};

// The lookups of the tally: the name of every export line of a board with
// this many areas, the table already holding them (a long scan's steady
// state), looked up by each index.
template <typename Index>
void benchAreaIndex(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  const std::vector<ExportLine> lines = exportLines(areas);
  auto table = std::make_unique<quorvex::AreaTable>();
  quorvex::ScanState scan;
  std::vector<std::string> names;
  for (const ExportLine& line : lines) {
    quorvex::tallyExportLine(line.working, line.exportedPos, *table, scan);
    const int inPos = quorvex::findText(line.working, "IN");
    const std::string_view name = quorvex::trimBoth(
        quorvex::rightPart(line.working, quorvex::textLength(line.working) - (inPos + 1)));
    names.emplace_back(name.empty() ? "NONAME" : name);
  }
  Index index;
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(index.slotFor(*table, name));
  }
  state.counters["areas"] = static_cast<double>(table->usedSlots());
  state.SetItemsProcessed(perPass(state, names.size()));
}
BENCHMARK_TEMPLATE(benchAreaIndex, quorvex::AreaNameIndex)->Arg(10)->Arg(1000);
BENCHMARK_TEMPLATE(benchAreaIndex, StandardAreaNameIndex)->Arg(10)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
