// Reads lines from arbitrary bytes (CR, LF, NUL and byte 26 in every mix)
// and compares them, line by line, with a plain byte-at-a-time version of
// the rules: CR LF, a lone CR, a lone LF or the end of the data ends a line;
// NUL bytes are dropped; byte 26 ends the data (in a log only when nothing
// but bytes 26, 13 and 10 follow it, otherwise it is a character of its
// line); and a line longer than 32767 characters fails with "Out of string
// space", or is cut to that length when the file was set to cut long lines.
// The first byte chooses the read call, whether a long run of bytes comes
// first, whether the file is read as a log, how many bytes the disk returns
// per read (so that lines and line ends cross the edges of the views) and
// whether long lines are cut.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "disk/line_files.hpp"
#include "fuzz_support.hpp"
#include "testing/line_reading.hpp"
#include "testing/memory_file_system.hpp"

namespace {

using quorvex::DiskAccess;
using quorvex::DiskError;
using quorvex::DiskHandle;
using quorvex::DiskResult;
using quorvex::FailureCode;
using quorvex::fuzz::check;

// A disk in memory that returns views of at most `limit` bytes, as a host
// may: only the first shortViews views from offset `shortFrom` on are short.
// The views before that offset (the long run of plain bytes) and after the
// short ones are as long as asked, because the reader carries nothing from
// one view to the next but the partial line, so more short views would
// only add calls. The file has a single reader, so the count of bytes
// returned so far is the offset of the next view.
class ShortViewDisk final : public quorvex::FileSystem {
 public:
  static constexpr int shortViews = 512;

  ShortViewDisk(quorvex::MemoryFileSystem& disk, std::size_t limit, std::size_t shortFrom)
      : disk_(disk), limit_(limit), shortFrom_(shortFrom) {}

  std::optional<std::string> currentDirectory() override { return disk_.currentDirectory(); }
  bool hasEntry(std::string_view fullName) override { return disk_.hasEntry(fullName); }
  std::vector<std::string> entriesOf(std::string_view directoryFullName) override {
    return disk_.entriesOf(directoryFullName);
  }
  DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) override {
    return disk_.openExisting(fullName, access);
  }
  quorvex::DiskStatus create(std::string_view fullName) override { return disk_.create(fullName); }
  DiskResult<quorvex::OutputFile> openOutput(std::string_view fullName) override {
    return disk_.openOutput(fullName);
  }
  quorvex::DiskStatus commitOutput(DiskHandle handle) override {
    return disk_.commitOutput(handle);
  }
  void discardOutput(DiskHandle handle) override { disk_.discardOutput(handle); }
  std::optional<quorvex::FileIdentity> identity(std::string_view fullName) override {
    return disk_.identity(fullName);
  }
  DiskResult<std::string_view> readView(DiskHandle handle, std::size_t size) override {
    std::size_t most = size;
    if (viewed_ < shortFrom_) {
      most = shortFrom_ - viewed_;
    } else if (shortViewsGiven_ < shortViews) {
      most = limit_;
      ++shortViewsGiven_;
    }
    DiskResult<std::string_view> view = disk_.readView(handle, std::min(size, most));
    viewed_ += view.value.size();
    return view;
  }
  DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) override {
    return disk_.write(handle, bytes, size);
  }
  DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) override {
    return disk_.seek(handle, position);
  }
  quorvex::DiskStatus truncate(DiskHandle handle, std::int64_t position) override {
    return disk_.truncate(handle, position);
  }
  quorvex::DiskStatus lock(DiskHandle handle) override { return disk_.lock(handle); }
  quorvex::DiskStatus close(DiskHandle handle) override { return disk_.close(handle); }

 private:
  quorvex::MemoryFileSystem& disk_;
  std::size_t limit_;
  std::size_t shortFrom_;
  std::size_t viewed_ = 0;
  int shortViewsGiven_ = 0;
};

constexpr std::size_t viewLimits[] = {1, 3, 7, 100, 511, 513, 8192, 65536};
constexpr std::size_t longStretch = 32760;
// Short views begin at least this many bytes before the end of the long
// run, so that a long line still reaches the length limit in short pieces.
constexpr std::size_t shortViewsBeforeEnd = 64;

// The rules written out plainly, one line per call; a run of bytes that are
// not line ends or NUL is appended in one step. It is left out of coverage
// because its branches follow the input bytes, not the reader under test,
// and tracing them took most of the time on a long input.
class RuleLines {
 public:
  enum class Next { line, end, outOfStringSpace };

  // Byte 26 ends the data; in a log only a byte 26 followed by nothing but
  // bytes 26, 13 and 10 does.
  RuleLines(std::string_view data, bool cutsLongLines, bool endMarkOnlyAtTheEnd)
      : data_(data.substr(0, endOf(data, endMarkOnlyAtTheEnd))),
        endedByMark_(data_.size() != data.size()),
        cutsLongLines_(cutsLongLines) {}

  bool lastWasCut() const { return lastWasCut_; }
  bool lastHeldEndMark() const { return lastHeldEndMark_; }
  bool lastHadNoEnd() const { return lastHadNoEnd_; }

  QUORVEX_FUZZ_UNTRACED Next next(std::string& line) {
    line.clear();
    lastWasCut_ = lastHeldEndMark_ = lastHadNoEnd_ = false;
    if (outOfStringSpace_) return Next::outOfStringSpace;
    if (pos_ == data_.size()) return Next::end;
    const auto max = static_cast<std::size_t>(quorvex::maxTextLength);
    while (pos_ < data_.size()) {
      std::size_t plain = pos_;
      while (plain < data_.size() && data_[plain] != 0 && data_[plain] != 10 &&
             data_[plain] != 13) {
        ++plain;
      }
      if (plain != pos_) {
        std::size_t length = plain - pos_;
        if (line.size() + length > max) {
          if (!cutsLongLines_) {
            outOfStringSpace_ = true;
            return Next::outOfStringSpace;
          }
          length = max - line.size();
          lastWasCut_ = true;
        }
        if (data_.substr(pos_, plain - pos_).find('\x1a') != std::string_view::npos) {
          lastHeldEndMark_ = true;
        }
        line.append(data_, pos_, length);
        pos_ = plain;
        continue;
      }
      const char byte = data_[pos_++];
      if (byte == 10) return Next::line;
      if (byte == 13) {
        if (pos_ < data_.size() && data_[pos_] == 10) ++pos_;
        return Next::line;
      }
      // byte 0: dropped
    }
    lastHadNoEnd_ = !endedByMark_;
    return Next::line;
  }

 private:
  static std::size_t endOf(std::string_view data, bool endMarkOnlyAtTheEnd) {
    if (!endMarkOnlyAtTheEnd) return std::min(data.find('\x1a'), data.size());
    const std::size_t last = data.find_last_not_of("\x1a\r\n");
    const std::size_t mark = data.find('\x1a', last == std::string_view::npos ? 0 : last + 1);
    return std::min(mark, data.size());
  }

  std::string_view data_;
  bool endedByMark_;
  bool cutsLongLines_;
  std::size_t pos_ = 0;
  bool outOfStringSpace_ = false;
  bool lastWasCut_ = false;
  bool lastHeldEndMark_ = false;
  bool lastHadNoEnd_ = false;
};

enum class ReadCall { view, into, whole };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvex::fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.byte();
  const std::uint8_t calls = choice & 3;
  const bool longFirst = (choice & 4) != 0;
  const bool readAsLog = (choice & 8) != 0;
  const std::size_t viewLimit = viewLimits[(choice >> 4) & 7];
  const bool cutsLongLines = (choice & 0x80) != 0;

  // Static, like the strings below, so that a long input reuses their
  // memory instead of allocating it again.
  static std::string bytes;
  bytes.assign(longFirst ? longStretch : 0, 'x');
  bytes += input.rest();

  quorvex::MemoryFileSystem memory;
  memory.addFile("C:\\LOG.TXT", bytes);
  // Short views start at a multiple of the view limit, so that their edges
  // fall where they would if every view were short.
  const std::size_t shortFrom =
      longFirst ? (longStretch - shortViewsBeforeEnd) / viewLimit * viewLimit : 0;
  ShortViewDisk disk(memory, viewLimit, shortFrom);
  quorvex::FileTable files(disk);

  RuleLines rules(bytes, cutsLongLines, readAsLog);
  files.openLineFile("LOG.TXT", 2, quorvex::FileMode::input);
  if (cutsLongLines) files.cutLongLines(2);
  if (readAsLog) files.endMarkOnlyAtTheEnd(2);
  // Read a log file as the choice among the log's copies does: a few lines
  // first, with the bytes they took kept (or not, beyond the limit), then
  // again from its start, where the lines must match the rules from the
  // first line on.
  const bool readTwice = readAsLog && cutsLongLines;
  if (readTwice) files.keepWhatIsRead(2, bytes.size() % 2 == 0 ? 65536 : 64);
  static std::string kept;
  static std::string expected;
  std::string_view line;
  try {
    if (readTwice) {
      for (std::size_t count = bytes.size() % 5; count > 0 && files.readLineView(2, line, kept);) {
        --count;
      }
      files.readAgainFromStart(2);
    }
    for (std::size_t count = 0;; ++count) {
      const auto call =
          calls == 3 ? static_cast<ReadCall>(count % 3) : static_cast<ReadCall>(calls);
      if (call == ReadCall::view) {
        if (!files.readLineView(2, line, kept)) break;
      } else {
        if (files.atEnd(2)) break;
        if (call == ReadCall::into) {
          files.readLineInto(2, kept);
        } else {
          kept = quorvex::testing::nextLine(files, 2);
        }
        line = kept;
      }
      check(rules.next(expected) == RuleLines::Next::line, "more lines than the rules give");
      check(line.size() <= static_cast<std::size_t>(quorvex::maxTextLength), "a line too long");
      check(line == expected, "a line differs from the rules", line);
      check(files.lineWasCut(2) == rules.lastWasCut(), "a line cut where the rules keep it whole");
      check(files.lineHadNoEnd(2) == rules.lastHadNoEnd(),
            "a line marked as unfinished where the rules finish it, or the other way");
      if (readAsLog) {
        check(files.lineHeldEndMark(2) == rules.lastHeldEndMark(),
              "a byte 26 read as a character where the rules end the data, or the other way");
      }
    }
  } catch (const quorvex::RunFailure& failure) {
    quorvex::fuzz::expectCode(failure, {FailureCode::outOfStringSpace});
    check(rules.next(expected) == RuleLines::Next::outOfStringSpace,
          "\"Out of string space\" where the rules give a line");
    files.closeAllFiles();
    return 0;
  }
  check(rules.next(expected) == RuleLines::Next::end, "fewer lines than the rules give");
  // Once at the end, the file stays at the end.
  check(files.atEnd(2), "no longer at the end");
  files.closeAllFiles();
  check(memory.openHandleCount() == 0, "a handle left open");
  return 0;
}
