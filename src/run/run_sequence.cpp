// The run sequence and its two ends.
#include "run/run_sequence.hpp"

#include <unistd.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bulletin/area_report.hpp"
#include "bulletin/area_sort.hpp"
#include "bulletin/board_codes.hpp"
#include "bulletin/bulletin_writer.hpp"
#include "bulletin/echo_packet.hpp"
#include "bulletin/html_page.hpp"
#include "bulletin/json_report.hpp"
#include "run/run_ends.hpp"
#include "scan/log_scanner.hpp"

namespace quorvex {
namespace {

// The further outputs the command line asks for, in the order they are
// written; their paths are taken as the configuration's are, with no line.
struct FurtherOutputs {
  std::optional<ConfiguredPath> utf8;
  std::optional<ConfiguredPath> html;
  std::optional<ConfiguredPath> json;
  std::optional<ConfiguredPath> pipe;
  std::optional<ConfiguredPath> ctrlA;
};

FurtherOutputs furtherOutputsOf(const RunOptions& options) {
  auto pathOf = [](const std::optional<std::string>& path) -> std::optional<ConfiguredPath> {
    if (!path) return std::nullopt;
    return ConfiguredPath(*path);
  };
  return {pathOf(options.utf8Path), pathOf(options.htmlPath), pathOf(options.jsonPath),
          pathOf(options.pipePath), pathOf(options.ctrlAPath)};
}

std::vector<const ConfiguredPath*> outputsOf(const Settings& settings,
                                             const FurtherOutputs& further) {
  std::vector<const ConfiguredPath*> outputs = {
      &settings.plainBulletinPath, &settings.ansiBulletinPath, &settings.unusedListPath};
  for (const std::optional<ConfiguredPath>* path :
       {&further.utf8, &further.html, &further.json, &further.pipe, &further.ctrlA}) {
    if (*path) outputs.push_back(&**path);
  }
  return outputs;
}

// An input and what it is, for the refusal of an output over it.
struct NamedInput {
  const ConfiguredPath* path;
  std::string what;
};

// An output that is an input would write over a file that the board's
// other programs keep: the run ends before anything is written.
void refuseOutputsOver(const std::vector<NamedInput>& inputs,
                       const std::vector<const ConfiguredPath*>& outputs, FileTable& files,
                       const Where& where = Where::current()) {
  for (const ConfiguredPath* output : outputs) {
    for (const NamedInput& input : inputs) {
      if (files.sameFile(output->path, input.path->path)) {
        FailureSubject subject = files.subjectOfPath(*output);
        subject.reason = "it is " + input.what;
        throw RunFailure(FailureCode::fileAlreadyOpen, placeOf(where), std::move(subject));
      }
    }
  }
}

// The plain bulletin posted as an echomail message in a new packet.
void postBulletin(const EchoPostOptions& options, const Settings& settings, const ScanState& state,
                  const std::vector<BulletinLine>& lines, const LocalTime& runTime,
                  FileTable& files) {
  EchoPost post{
      .area = options.area,
      .from = options.from,
      .to = options.to,
      .password = options.password,
      .boardName = settings.titleLine,
      .period = state.startText.empty() ? std::string() : state.startText + " to " + state.endText,
      .time = runTime,
      .processId = static_cast<std::uint32_t>(::getpid()),
      .version = {QUORVEX_VERSION_MAJOR, QUORVEX_VERSION_MINOR, QUORVEX_VERSION},
  };
  std::vector<Text> texts;
  texts.reserve(lines.size());
  for (const BulletinLine& line : lines) texts.push_back(line.text);
  writeEchoPacket(ConfiguredPath(options.outbound), post, texts, files);
}

std::string configLineText(int line) {
  return std::string(configFileName) + " line " + std::to_string(line);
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
  const FurtherOutputs further = furtherOutputsOf(options);
  const std::vector<const ConfiguredPath*> outputs = outputsOf(settings, further);
  const ConfiguredPath configuration(configFileName);
  refuseOutputsOver({{&settings.logPath, "the log, " + configLineText(settings.logPath.configLine)},
                     {&configuration, "the configuration, " + std::string(configFileName)}},
                    outputs, files);
  for (const std::string& pattern : options.excludes) record.table.exclusions.add(pattern);

  ScanState& state = record.state;
  state.startText.clear();
  state.endText.clear();
  state.startKey = 0;
  state.lastKey = 0;
  console.clearScreen();
  // A copy that this run does not read may be read by the next one.
  const LogCopiesFound found = findLogCopies(settings.logPath, files);
  std::vector<NamedInput> copies;
  for (const ConfiguredPath& copy : found.paths) {
    copies.push_back({&copy, "a rotated copy of the log, " + configLineText(copy.configLine)});
  }
  refuseOutputsOver(copies, outputs, files);
  const std::vector<LogFile> logFiles = chooseLogFiles(
      found, settings.days, options.readRotatedCopies, files, console, record.warnings);
  scanLogFiles(logFiles, settings.days, state, record.table, files, console, record.warnings,
               options.scanTier);
  sortAreas(record.table, 1, roundToInt16(state.areaCount),
            [&console] { console.printText(".", PrintEnding::noLineEnd); });
  // One moment for everything stamped with the run's time.
  const LocalTime runTime = console.currentTime();
  const BulletinFiles bulletins{
      .plainPath = settings.plainBulletinPath,
      .ansiPath = settings.ansiBulletinPath,
      .unusedListPath = settings.unusedListPath,
      .days = settings.days,
      .titleLine = settings.titleLine,
      .creditLine = settings.creditLine,
      .utf8Path = further.utf8,
      .rowLimit = options.top,
      .sauceDate = options.sauce ? std::optional<CalendarDate>(runTime.date) : std::nullopt,
  };
  const BarScale scale = writeBulletins(bulletins, state, record.table, files, console);
  if (further.html || further.json) {
    const AreaReport report =
        reportAreas(state, record.table, scale, settings.days, runTime, record.warnings.total());
    if (further.html) {
      writeHtmlPage(*further.html, report, {settings.titleLine, settings.creditLine, options.top},
                    files);
    }
    if (further.json) writeJsonReport(*further.json, report, files);
  }
  if (further.pipe || further.ctrlA) {
    const std::vector<BulletinLine> lines =
        bulletinLines(BulletinStyle::coloured, bulletins, state, record.table, scale);
    if (further.pipe) writeBoardCodeBulletin(*further.pipe, BoardCodes::pipe, lines, files);
    if (further.ctrlA) writeBoardCodeBulletin(*further.ctrlA, BoardCodes::ctrlA, lines, files);
  }
  if (options.post) {
    postBulletin(*options.post, settings, state,
                 bulletinLines(BulletinStyle::plain, bulletins, state, record.table, scale),
                 runTime, files);
  }
  return endRun(files);
}

int runAndReport(FileTable& files, Console& console, RunRecord& record) {
  int status = 0;
  try {
    status = runQuorvex(files, console, record);
  } catch (const RunFailure& failure) {
    record.failure = failure;
  } catch (const std::bad_alloc&) {
    // The host ran out of memory for a text or a buffer.
    record.failure = RunFailure(FailureCode::outOfMemory, placeOf(Where::current()));
  }
  if (record.failure) {
    status = reportFailure(*record.failure, console, files, &record.closingFailures);
  }
  console.finish();
  return status;
}

}  // namespace quorvex
