// The run sequence from the configuration to the last output, and the one
// place where a run's failure is caught and reported.
#include "run/run_sequence.hpp"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bulletin/area_report.hpp"
#include "bulletin/area_sort.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "bulletin/echo_packet.hpp"
#include "bulletin/unused_list.hpp"
#include "history/history_store.hpp"
#include "run/command_line.hpp"
#include "run/output_table.hpp"
#include "run/run_ends.hpp"
#include "scan/day_counts.hpp"
#include "scan/day_number.hpp"
#include "scan/log_scanner.hpp"
#include "scan/tosser_log_formats.hpp"

namespace quorvex {
namespace {

// An output and its writer, in the order the run writes them: the
// configuration's outputs, then the further ones that the options ask for.
struct Output {
  ConfiguredPath path;
  OutputWriter write;
  bool showsHistory = false;
};

std::vector<Output> outputsOf(const Settings& settings, const RunOptions& options) {
  std::vector<Output> outputs = {{settings.plainBulletinPath, writePlainBulletin},
                                 {settings.ansiBulletinPath, writeAnsiBulletin},
                                 {settings.unusedListPath, writeUnusedList}};
  for (const FurtherOutput& further : furtherOutputs()) {
    if (const std::optional<std::string_view> path = pathOf(further, options)) {
      outputs.push_back({ConfiguredPath(*path), further.write, further.showsHistory});
    }
  }
  return outputs;
}

// An input and what it is, for the refusal of an output over it.
struct NamedInput {
  const ConfiguredPath* path;
  std::string what;
};

using ComparedFiles = std::vector<std::optional<FileTable::ComparedFile>>;

// Each path is worked out once, as a log may have thousands of copies and
// every output and the history store are compared with all of them.
template <typename Named, typename PathOf>
ComparedFiles comparedFilesOf(const std::vector<Named>& named, PathOf pathOf, FileTable& files) {
  ComparedFiles compared;
  compared.reserve(named.size());
  for (const Named& each : named) compared.push_back(files.fileToCompare(pathOf(each)));
  return compared;
}

ComparedFiles comparedInputs(const std::vector<NamedInput>& inputs, FileTable& files) {
  return comparedFilesOf(
      inputs, [](const NamedInput& input) { return input.path->path; }, files);
}

// An output that is also an input would overwrite a file that the board's
// other programs keep, so the run ends before anything is written.
void refuseOutputsOver(const std::vector<NamedInput>& inputs, const ComparedFiles& inputFiles,
                       const std::vector<Output>& outputs, const ComparedFiles& outputFiles,
                       FileTable& files, const Where& where = Where::current()) {
  for (std::size_t o = 0; o < outputs.size(); ++o) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      if (FileTable::sameFile(outputFiles[o], inputFiles[i])) {
        FailureSubject subject = files.subjectOfPath(outputs[o].path);
        subject.reason = "it is " + inputs[i].what;
        throw RunFailure(FailureCode::fileAlreadyOpen, placeOf(where), std::move(subject));
      }
    }
  }
}

// Posts the plain bulletin as an echomail message in a new packet, from the
// board named as in the SAUCE record.
void postBulletin(const EchoPostOptions& options, const OutputJob& job) {
  const AreaReport& report = job.report;
  EchoPost post{
      .area = options.area,
      .from = options.from,
      .to = options.to,
      .password = options.password,
      .boardName = boardNameOf(job.choices),
      .period = report.firstDateText.empty()
                    ? std::string()
                    : std::string(report.firstDateText) + " to " + std::string(report.lastDateText),
      .time = report.generated,
      .processId = static_cast<std::uint32_t>(::getpid()),
      .version = {QUORVEX_VERSION_MAJOR, QUORVEX_VERSION_MINOR, QUORVEX_VERSION},
  };
  std::vector<Text> lines;
  for (const BulletinLine& line : bulletinLines(BulletinStyle::plain, job)) {
    lines.push_back(line.text);
  }
  writeEchoPacket(ConfiguredPath(options.outbound), post, lines, job.files);
}

std::string configLineLabel(int line) {
  return std::string(configFileName) + " line " + std::to_string(line);
}

// The days that the scan finds, staged in the store until the scan is done.
class StagedDays final : public DaySink {
 public:
  explicit StagedDays(HistoryStore& store) : store_(store) {}
  void addDay(const ScannedDay& day) override {
    contribution_.day = day.day;
    contribution_.lines = day.lines;
    contribution_.whole = day.whole;
    contribution_.areas.resize(day.areas.size());
    for (std::size_t i = 0; i < day.areas.size(); ++i) {
      const AreaDayTally& tally = day.areas[i];
      AreaDayCounts& counts = contribution_.areas[i];
      counts.area = tally.area;
      counts.exported = tally.exported;
      counts.imported = tally.importsGiven ? std::optional(tally.imported) : std::nullopt;
      counts.duplicates = tally.importsGiven ? std::optional(tally.duplicates) : std::nullopt;
    }
    store_.stageDay(contribution_);
  }
  void dropDays() override { store_.dropStagedDays(); }

 private:
  HistoryStore& store_;
  DayContribution contribution_;  // kept for its memory
};

// The store of history of a run: opened before the log is read, so that a
// run waits here for another that holds it. Its small tables are checked
// whole as it opens, and every page the run reads or changes as it is
// read; every other page is checked, on a thread of its own while the log
// is scanned, only by an import, since that takes as long as reading the
// whole store, several times a daily run of a large log.
class RunHistory {
 public:
  RunHistory(const std::string& hostPath, const RunOptions& options)
      : store_(options.dryRun ? HistoryStore::openToRead(hostPath, options.storeWait)
                              : HistoryStore::openForRun(hostPath, options.storeWait)),
        staged_(store_) {
    if (!options.historyImport) return;
    check_ = std::thread([this, hostPath, wait = options.storeWait] {
      try {
        HistoryStore::checkWhole(hostPath, wait);
      } catch (...) {
        checkFailure_ = std::current_exception();
      }
    });
  }
  RunHistory(const RunHistory&) = delete;
  RunHistory& operator=(const RunHistory&) = delete;
  ~RunHistory() {
    if (check_.joinable()) check_.join();
  }

  HistoryStore& store() { return store_; }
  DaySink& sink() { return staged_; }
  // Waits for the check of every page, if one was made; a damage it found
  // ends the run.
  void checked() {
    if (check_.joinable()) check_.join();
    if (checkFailure_) std::rethrow_exception(checkFailure_);
  }

 private:
  HistoryStore store_;
  StagedDays staged_;
  std::exception_ptr checkFailure_;
  std::thread check_;
};

// Counts the days of the copies of the log older than those the scan
// reads (read, held open), for the history alone: oldest first, one file
// open at a time. They are listed as the run's own copies are chosen, over
// a window that takes every copy; what the listing warns of is said by the
// run's own choice or concerns copies no other output reads, so it is left
// out, and the run's other outputs stay as they are without it. A rotation
// while they are read (a copy gone, or another file under its name) drops
// what was counted of them, and they are listed again, a few times at most.
void importOlderCopies(const Settings& settings, const std::vector<LogFile>& read, FileTable& files,
                       Console& console, FormatOfLog& format, DayCounter& counter,
                       Warnings& warnings) {
  std::vector<FileIdentity> held;
  for (const LogFile& file : read) {
    if (file.number == 0) continue;
    if (const std::optional<FileIdentity> identity = files.identityOf(file.number)) {
      held.push_back(*identity);
    }
  }
  // The first file the scan reads, found by its identity, since a rotation
  // since the run's choice gives it another name.
  const auto readByTheScan = [&](const LogFile& file) {
    if (!file.identity) return file.path.path == read.front().path.path;
    return std::find(held.begin(), held.end(), *file.identity) != held.end();
  };
  constexpr int tries = 5;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    Warnings unsaid;
    std::vector<LogFile> every = listEveryLogFile(settings.logPath, files, console, unsaid, format);
    const auto first = std::find_if(every.begin(), every.end(), readByTheScan);
    // None of the files the scan reads is listed: the files changed
    // meanwhile, and none is known to be older.
    if (first == every.end()) return;
    every.erase(first, every.end());
    if (countDaysOfLogFiles(every, files, *format.format, counter)) return;
  }
  warnings.add(WarningKind::rotatedCopyNotRead, settings.logPath.path, 0,
               "--history-import: the copies of the log changed each time they were read: "
               "the older copies are not read for the history");
}

}  // namespace

int runQuorvex(FileTable& files, Console& console, RunRecord& record) {
  Settings& settings = record.settings;
  settings.titleLine = Text(titleText);
  settings.creditLine = Text(creditText);
  record.configured = loadSettings(files, settings, record.config, record.warnings);
  if (!record.configured) {
    const int status = endRun(files);
    return record.config.created ? configurationMissingStatus : status;
  }
  const RunOptions& options = record.options;
  const std::vector<Output> outputs = outputsOf(settings, options);
  const ConfiguredPath configuration(configFileName);
  const ConfiguredPath optionsFile(options.optionsFile);
  std::vector<NamedInput> inputs = {
      {&settings.logPath, "the log, " + configLineLabel(settings.logPath.configLine)},
      {&configuration, "the configuration, " + std::string(configFileName)}};
  if (!options.optionsFile.empty()) {
    inputs.push_back({&optionsFile, "the options file, " + options.optionsFile});
  }
  const ComparedFiles inputFiles = comparedInputs(inputs, files);
  const ComparedFiles outputFiles = comparedFilesOf(
      outputs, [](const Output& output) { return output.path.path; }, files);
  refuseOutputsOver(inputs, inputFiles, outputs, outputFiles, files);
  for (const std::string& pattern : options.excludes) record.table.exclusions.add(pattern);

  ScanState& state = record.state;
  state.startText.clear();
  state.endText.clear();
  state.startKey = 0;
  state.lastKey = 0;
  console.clearScreen();
  // A copy that this run does not read may be read by the next one.
  // sbbsecho's own copies are named only when the option names sbbsecho
  // (the automatic choice never returns it).
  const LogCopiesFound found =
      findLogCopies(settings.logPath, files, options.logFormat == LogFormatName::sbbsecho);
  std::vector<NamedInput> copies;
  for (const ConfiguredPath& copy : found.paths) {
    copies.push_back({&copy, "a rotated copy of the log, " + configLineLabel(copy.configLine)});
  }
  const ComparedFiles copyFiles = comparedInputs(copies, files);
  refuseOutputsOver(copies, copyFiles, outputs, outputFiles, files);
  std::optional<RunHistory> history;
  if (!options.historyPath.empty()) {
    const ConfiguredPath storePath(options.historyPath);
    const std::vector<Output> store = {{storePath, nullptr}};
    const ComparedFiles storeFile = {files.fileToCompare(storePath.path)};
    refuseOutputsOver(inputs, inputFiles, store, storeFile, files);
    refuseOutputsOver(copies, copyFiles, store, storeFile, files);
    for (std::size_t o = 0; o < outputs.size(); ++o) {
      if (FileTable::sameFile(outputFiles[o], storeFile[0])) {
        FailureSubject subject = files.subjectOfPath(outputs[o].path);
        subject.reason = "it is the history store, --history=" + options.historyPath;
        throw RunFailure(FailureCode::fileAlreadyOpen, placeOf(Where::current()),
                         std::move(subject));
      }
    }
    history.emplace(files.subjectOfPath(storePath).hostPath, options);
  }
  const Text todayText = console.currentDateText();
  const std::int32_t todayNumber = todayDayNumber(todayText);
  std::optional<DayCounter> dayCounter;
  if (history && !options.dryRun) {
    dayCounter.emplace(history->sink(), todayNumber, std::string(todayText),
                       &record.table.exclusions);
  }
  // One log format reads the lines, both for choosing the copies by their
  // first dated lines and for the scan, so that both read a line alike.
  // Unless an option names it, the first lines of the log choose it as the
  // choice of the files reads them.
  const CalendarDate today = console.currentDate();
  auto formatNamed = [&options, today](LogFormatName name) {
    return name == LogFormatName::native ? nativeLogFormat(options.scanTier)
                                         : tosserLogFormat(name, today, options.scanTier);
  };
  LogFormatName formatName = options.logFormat.value_or(LogFormatName::native);
  FormatOfLog format;
  if (options.logFormat) {
    format.format = formatNamed(formatName);
  } else {
    format.linesToChoose = linesLookedAt;
    format.choose = [&formatName, &formatNamed, today](std::span<const std::string_view> lines) {
      formatName = chooseLogFormat(lines, today);
      return formatNamed(formatName);
    };
  }
  const std::vector<LogFile> logFiles =
      chooseLogFiles(settings.logPath, settings.days, options.readRotatedCopies, files, console,
                     record.warnings, format);
  // The native log gives exports only, so nothing else can be counted.
  if (formatName == LogFormatName::native && options.counted != CountedFigure::exported) {
    record.refusal = "option '--count=" +
                     std::string(options.counted == CountedFigure::all ? "all" : "imported") +
                     "': the log is a " + std::string(nameOf(formatName)) +
                     " log, which gives exports only";
    endRun(files);
    return commandLineRefused;
  }
  record.table.recordsFigures = formatName != LogFormatName::native;
  if (dayCounter && options.historyImport && options.readRotatedCopies) {
    // A format of its own, so that the scan's starts as it does without.
    FormatOfLog importFormat;
    importFormat.format = formatName == LogFormatName::native
                              ? nativeLogFormat(ScanTier::exactSteps)
                              : tosserLogFormat(formatName, today);
    importOlderCopies(settings, logFiles, files, console, importFormat, *dayCounter,
                      record.warnings);
  }
  scanLogFiles(logFiles, settings.days, state, record.table, files, console, record.warnings,
               *format.format, options.counted, dayCounter ? &*dayCounter : nullptr);
  std::optional<HistoryFigures> figures;
  if (history) {
    history->checked();
    if (dayCounter) history->store().addStagedDays();
    if (std::any_of(outputs.begin(), outputs.end(),
                    [](const Output& output) { return output.showsHistory; })) {
      figures = history->store().figures(todayNumber);
    }
  }
  // A pattern that matched nothing is most likely mistyped; a scan stopped
  // early has not seen every area.
  if (!state.stoppedByKey) {
    for (const std::string_view pattern : record.table.exclusions.unmatchedPatterns()) {
      record.warnings.add(WarningKind::excludeMatchedNothing, "--exclude=" + std::string(pattern),
                          0, "no area of the log matched this pattern");
    }
  }
  sortAreas(record.table, 1, roundToInt16(state.areaCount),
            [&console] { console.printText(".", PrintEnding::noLineEnd); });
  // One moment for everything stamped with the run's time.
  const LocalTime runTime = console.currentTime();
  const BarScale scale = findBarScale(record.table);
  const AreaReport report =
      reportAreas(state, record.table, scale, settings.days, runTime, record.warnings.total());
  const OutputChoices choices{.titleLine = settings.titleLine,
                              .creditLine = settings.creditLine,
                              .boardName = options.title,
                              .rowLimit = options.top,
                              .sauce = options.sauce,
                              .counted = options.counted};
  const OutputJob job{report, choices, files, console, figures ? &*figures : nullptr};
  for (const Output& output : outputs) output.write(output.path, job);
  if (options.post) postBulletin(*options.post, job);
  const int status = endRun(files);
  // Once every output is in place: a run that fails before leaves the
  // store as it was.
  if (dayCounter) history->store().commit();
  return status;
}

int runAndReport(FileTable& files, Console& console, RunRecord& record) {
  int status = 0;
  try {
    status = runQuorvex(files, console, record);
  } catch (const RunFailure& failure) {
    record.failure = failure;
  } catch (const std::bad_alloc&) {
    // The host ran out of memory for a string or a buffer.
    record.failure = RunFailure(FailureCode::outOfMemory, placeOf(Where::current()));
  }
  if (record.failure) {
    status = reportFailure(*record.failure, console, files, &record.closingFailures);
  }
  console.finish();
  return status;
}

}  // namespace quorvex
