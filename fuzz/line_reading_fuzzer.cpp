// Reading text lines from arbitrary bytes (CR, LF, NUL and byte 26 in every
// mix), compared line by line with a plain transcription of the rules: CR LF,
// a lone CR or the end of the data ends a line, an LF is kept and so is a CR
// right after a kept LF, NUL bytes are dropped, byte 26 ends the data, and a
// line longer than 32767 characters fails with "Out of string space". The
// first byte chooses the reading call, whether a long stretch comes first,
// whether a line is appended before reading, and how many bytes the disk
// gives at a time, so that lines and line ends cross the edges of its views.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/line_files.hpp"
#include "fuzz_support.hpp"
#include "testing/memory_file_system.hpp"

namespace {

using quorvex::DiskAccess;
using quorvex::DiskError;
using quorvex::DiskHandle;
using quorvex::DiskResult;
using quorvex::FailureCode;
using quorvex::fuzz::check;

// A disk in memory that gives at most `limit` bytes per view, as a host may.
class ShortViewDisk final : public quorvex::FileSystem {
 public:
  ShortViewDisk(quorvex::MemoryFileSystem& disk, std::size_t limit) : disk_(disk), limit_(limit) {}

  std::optional<std::string> currentDirectory() override { return disk_.currentDirectory(); }
  DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) override {
    return disk_.openExisting(fullName, access);
  }
  DiskError create(std::string_view fullName) override { return disk_.create(fullName); }
  DiskResult<std::size_t> read(DiskHandle handle, char* buffer, std::size_t size) override {
    return disk_.read(handle, buffer, std::min(size, limit_));
  }
  DiskResult<std::string_view> readView(DiskHandle handle, std::size_t size) override {
    return disk_.readView(handle, std::min(size, limit_));
  }
  DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) override {
    return disk_.write(handle, bytes, size);
  }
  DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) override {
    return disk_.seek(handle, position);
  }
  DiskResult<std::int64_t> size(DiskHandle handle) override { return disk_.size(handle); }
  DiskError truncate(DiskHandle handle, std::int64_t position) override {
    return disk_.truncate(handle, position);
  }
  DiskError lock(DiskHandle handle) override { return disk_.lock(handle); }
  DiskError close(DiskHandle handle) override { return disk_.close(handle); }

 private:
  quorvex::MemoryFileSystem& disk_;
  std::size_t limit_;
};

constexpr std::size_t viewLimits[] = {1, 2, 3, 7, 16, 100, 511, 512, 513, 8192, 65536};
constexpr std::size_t longStretch = 32760;
constexpr std::size_t appendSearchSize = 128;
constexpr std::string_view appendedLine = "APPENDED";

struct Expected {
  std::vector<std::string> lines;
  bool outOfStringSpace = false;  // after the lines above
};

// The rules written out plainly, one byte at a time.
Expected expectedLines(std::string_view data) {
  Expected expected;
  std::size_t pos = 0;
  while (pos < data.size() && data[pos] != 26) {
    std::string line;
    bool afterKeptLineFeed = false;
    bool ended = false;
    while (!ended) {
      if (pos == data.size() || data[pos] == 26) break;
      const char byte = data[pos++];
      if (byte == 0) {
        afterKeptLineFeed = false;
      } else if (byte == 13 && !afterKeptLineFeed) {
        if (pos < data.size() && data[pos] == 10) ++pos;
        ended = true;
      } else {
        if (line.size() == static_cast<std::size_t>(quorvex::maxTextLength)) {
          expected.outOfStringSpace = true;
          return expected;
        }
        line.push_back(byte);
        afterKeptLineFeed = byte == 10;
      }
    }
    expected.lines.push_back(std::move(line));
  }
  return expected;
}

// The file after a line is appended: written over the first byte 26 among
// the last 128 bytes, or at the end; nothing after the written bytes is cut.
std::string afterAppend(std::string data) {
  std::size_t at = data.size();
  const std::size_t searchFrom =
      data.size() > appendSearchSize ? data.size() - appendSearchSize : 0;
  if (std::size_t mark = data.find('\x1a', searchFrom); mark != std::string::npos) at = mark;
  const std::string written = std::string(appendedLine) + "\r\n";
  if (data.size() < at + written.size()) data.resize(at + written.size());
  data.replace(at, written.size(), written);
  return data;
}

enum class ReadCall { view, into, whole };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvex::fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.byte();
  const std::uint8_t calls = choice & 3;
  const bool longFirst = (choice & 4) != 0;
  const bool appendFirst = (choice & 8) != 0;
  const std::size_t viewLimit = viewLimits[(choice >> 4) % std::size(viewLimits)];

  std::string bytes = longFirst ? std::string(longStretch, 'x') : std::string();
  bytes += input.rest();

  quorvex::MemoryFileSystem memory;
  memory.addFile("C:\\LOG.TXT", bytes);
  ShortViewDisk disk(memory, viewLimit);
  quorvex::FileTable files(disk);

  if (appendFirst) {
    files.openLineFile("LOG.TXT", 1, quorvex::FileMode::append);
    files.writeLine(1, appendedLine);
    files.closeFile(1);
    bytes = afterAppend(std::move(bytes));
    check(memory.fileContents("C:\\LOG.TXT") == bytes, "appending left other bytes");
  }

  const Expected expected = expectedLines(bytes);
  files.openLineFile("LOG.TXT", 2, quorvex::FileMode::input);
  std::size_t count = 0;
  std::string kept;
  std::string_view line;
  try {
    for (;; ++count) {
      const auto call =
          calls == 3 ? static_cast<ReadCall>(count % 3) : static_cast<ReadCall>(calls);
      if (call == ReadCall::view) {
        if (!files.readLineView(2, line, kept)) break;
      } else {
        if (files.atEnd(2)) break;
        if (call == ReadCall::into) {
          files.readLineInto(2, kept);
        } else {
          kept = files.readLine(2);
        }
        line = kept;
      }
      check(count < expected.lines.size(), "more lines than the rules give");
      check(line.size() <= static_cast<std::size_t>(quorvex::maxTextLength), "a line too long");
      check(line == expected.lines[count], "a line differs from the rules", line);
    }
  } catch (const quorvex::RunFailure& failure) {
    quorvex::fuzz::expectCode(failure, {FailureCode::outOfStringSpace});
    check(expected.outOfStringSpace && count == expected.lines.size(),
          "\"Out of string space\" where the rules give a line");
    files.closeAllFiles();
    return 0;
  }
  check(!expected.outOfStringSpace && count == expected.lines.size(),
        "fewer lines than the rules give");
  // At the end it stays at the end.
  check(files.atEnd(2), "no longer at the end");
  files.closeAllFiles();
  check(memory.openHandleCount() == 0, "a handle left open");
  return 0;
}
