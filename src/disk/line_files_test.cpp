// Tests of the line-file rules on the in-memory disk: file numbers and
// modes, line ends, byte 26, truncating an output file, writes of 512-byte
// buffers and the refusals of the disk.
#include "disk/line_files.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "testing/failure_assertions.hpp"
#include "testing/gzipped.hpp"
#include "testing/line_reading.hpp"
#include "testing/memory_file_system.hpp"

namespace quorvex {
namespace {

// Full path of the file that tests open as plain "MAIL.LOG". The two meet only because the fixture
// makes BBS the current directory.
constexpr const char* logName = "C:\\BBS\\MAIL.LOG";

class LineFiles : public ::testing::Test {
 protected:
  LineFiles() { disk.setCurrentDirectory("BBS"); }

  // Returns the lines as atEnd and readLineInto read them; readLineView must
  // return the same lines (views into the buffer or gathered ones).
  std::vector<std::string> readAll(const std::string& bytes) {
    disk.addFile(logName, bytes);
    files.openLineFile("MAIL.LOG", 1, FileMode::input);
    std::vector<std::string> lines;
    while (!files.atEnd(1)) lines.push_back(testing::nextLine(files, 1));
    files.closeFile(1);

    files.openLineFile("MAIL.LOG", 1, FileMode::input);
    std::vector<std::string> viewed;
    std::string_view line;
    Text spill;
    while (files.readLineView(1, line, spill)) viewed.emplace_back(line);
    EXPECT_FALSE(files.readLineView(1, line, spill));  // and stays at the end
    files.closeFile(1);
    EXPECT_EQ(viewed, lines) << "read as views";
    return lines;
  }

  // Writes the lines and returns what the disk then holds. The close has to come before the look
  // at the disk, because short output stays in the buffer until then.
  std::string writeAll(FileMode mode, const std::vector<std::string>& lines) {
    files.openLineFile("OUT.TXT", 1, mode);
    for (const std::string& line : lines) files.writeLine(1, line);
    files.closeFile(1);
    return disk.fileContents("C:\\BBS\\OUT.TXT");
  }

  // Views small enough for lines across them to be under the line limit.
  static constexpr std::size_t smallReadView = 8192;
  // Must stand before the table: members are built in this order and destroyed in reverse, so the
  // disk is there for as long as the table works on it.
  MemoryFileSystem disk;
  FileTable files{disk, smallReadView};
};

// With 1 and 2 open the answer is 3, but once 1 is closed it is 1 again although 2 is still open.
// The search starts from the bottom and does not go on from the last number given.
TEST_F(LineFiles, FreeNumberIsTheLowestUnused) {
  EXPECT_EQ(files.freeFileNumber(), 1);
  files.openLineFile("A.TXT", 1, FileMode::output);
  files.openLineFile("B.TXT", 2, FileMode::output);
  EXPECT_EQ(files.freeFileNumber(), 3);
  files.closeFile(1);
  EXPECT_EQ(files.freeFileNumber(), 1);
  files.closeAllFiles();
  // Freeing the numbers is not enough; the disk's own handles must be given back as well.
  EXPECT_EQ(disk.openHandleCount(), 0U);
}

TEST_F(LineFiles, LineEndsAsRead) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"CR LF", "AB\r\nCD\r\n", {"AB", "CD"}},
      {"lone CR and no last line end", "AB\rCD", {"AB", "CD"}},
      {"lone LF", "AB\nCD\n", {"AB", "CD"}},
      {"LF then CR LF", "AB\nCD\r\n", {"AB", "CD"}},
      {"LF CR is two ends", "AB\n\rCD", {"AB", "", "CD"}},
      {"LF CR LF is two ends", "AB\n\r\nCD", {"AB", "", "CD"}},
      {"CR CR LF", "AB\r\r\n", {"AB", ""}},
      {"LF LF", "AB\n\nCD", {"AB", "", "CD"}},
      {"empty line between CR LF pairs", "AB\r\n\r\nCD", {"AB", "", "CD"}},
      {"mixed ends", "A\r\nB\nC\rD\n\r\nE", {"A", "B", "C", "D", "", "E"}},
      {"a lone LF is an empty line", "\n", {""}},
      {"NUL dropped", std::string("A\0B\r\n", 5), {"AB"}},
      {"NUL between LF and CR", std::string("A\n\0\rB", 5), {"A", "", "B"}},
      {"NUL between CR and LF", std::string("A\r\0\nB", 5), {"A", "", "B"}},
      {"NUL before an LF", std::string("A\0\nB", 4), {"A", "B"}},
      {"runs of NUL dropped",
       "A" + std::string(20, '\0') + "B\r\n" + std::string(9, '\0') + "\r\n",
       {"AB", ""}},
      {"byte 26 ends the data",
       "AB\r\n\x1A"
       "CD\r\n",
       {"AB"}},
      {"byte 26 inside a line",
       "AB\x1A"
       "CD",
       {"AB"}},
      {"byte 26 right after a CR",
       "AB\r\x1A"
       "\nCD",
       {"AB"}},
      {"byte 26 right after an LF",
       "AB\n\x1A"
       "CD",
       {"AB"}},
      {"LF after the line end is an empty line", "AB\r\n\nCD", {"AB", "", "CD"}},
      {"empty file", "", {}},
      {"byte 26 first",
       "\x1A"
       "AB",
       {}},
      {"a lone NUL is an empty line", std::string("\0", 1), {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(readAll(c.bytes), c.lines);
  }
}

// A byte 26 in a log ends its data only as the end mark that DOS programs
// leave, that is, when nothing but bytes 26, 13 and 10 follow it to the end
// of the file. Otherwise it is a character of its line, and lineHeldEndMark
// reports it. This holds for views of every size, including when the
// decision needs bytes from later views (and then reading goes back to the
// mark). A line that reaches the end of the file without a line end, and
// with no end mark after it, is reported by lineHadNoEnd.
TEST_F(LineFiles, AByte26OfTheLogEndsItsDataOnlyAsItsEndMark) {
  struct Read {
    std::string line;
    bool heldEndMark;
    bool hadNoEnd;
    bool operator==(const Read&) const = default;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Read> lines;
  };
  const std::string endMarks = "\x1a\r\n\x1a\x1a\n\r\x1a";
  const Case cases[] = {
      {"the end mark", "AB\r\n\x1a", {{"AB", false, false}}},
      {"end marks and line ends to the end", "AB\r\n" + endMarks, {{"AB", false, false}}},
      {"a line after it",
       "AB\r\n\x1a"
       "CD\r\n",
       {{"AB", false, false},
        {"\x1a"
         "CD",
         true, false}}},
      {"inside a line",
       "AB\x1a"
       "CD\r\nEF\r\n",
       {{"AB\x1a"
         "CD",
         true, false},
        {"EF", false, false}}},
      {"line ends and then a line",
       "AB\r\n\x1a\r\n\r\nCD",
       {{"AB", false, false}, {"\x1a", true, false}, {"", false, false}, {"CD", false, true}}},
      {"a long stretch of end bytes, then a line", "AB\r\n\x1a" + std::string(40, '\n') + "CD\r\n",
       [] {
         std::vector<Read> lines = {{"AB", false, false}, {"\x1a", true, false}};
         for (int i = 0; i < 39; ++i) lines.push_back({"", false, false});
         lines.push_back({"CD", false, false});
         return lines;
       }()},
      {"an unfinished last line", "AB\r\nCD", {{"AB", false, false}, {"CD", false, true}}},
      {"an unfinished line before the end mark",
       "AB\r\nCD\x1a",
       {{"AB", false, false}, {"CD", false, false}}},
      {"a last line ended by CR", "AB\r\nCD\r", {{"AB", false, false}, {"CD", false, false}}},
      {"a NUL after it at the end",
       std::string("AB\r\n\x1a\r\n\x1a\0", 9),
       {{"AB", false, false}, {"\x1a", true, false}, {"\x1a", true, true}}},
      {"a blank after it at the end", "AB\r\n\x1a ", {{"AB", false, false}, {"\x1a ", true, true}}},
      {"runs of end bytes, the last one the end mark",
       "AB\r\n\x1a\r\n\x1a\r\n\x1a\r\n\x1a\n\x1a"
       "CD\r\n\x1a\r\n\x1a\r\n" +
           endMarks,
       {{"AB", false, false},
        {"\x1a", true, false},
        {"\x1a", true, false},
        {"\x1a", true, false},
        {"\x1a", true, false},
        {"\x1a"
         "CD",
         true, false}}},
  };
  for (const std::size_t view : {std::size_t{1}, std::size_t{3}, std::size_t{7}, smallReadView}) {
    for (const Case& c : cases) {
      for (const bool compressed : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", views of " + std::to_string(view) +
                     (compressed ? ", gzipped" : ""));
        MemoryFileSystem logDisk;
        logDisk.addFile("C:\\MAIL.LOG", compressed ? testing::gzipped(c.bytes) : c.bytes);
        FileTable table(logDisk, view);
        for (const bool asViews : {false, true}) {
          table.openLineFile("C:\\MAIL.LOG", 1, FileMode::input);
          table.endMarkOnlyAtTheEnd(1);
          if (compressed) table.readThrough(1, *compressionOfName(".gz"));
          std::vector<Read> got;
          std::string_view line;
          Text spill;
          for (;;) {
            if (asViews) {
              if (!table.readLineView(1, line, spill)) break;
            } else {
              if (table.atEnd(1)) break;
              table.readLineInto(1, spill);
              line = spill;
            }
            got.push_back({std::string(line), table.lineHeldEndMark(1), table.lineHadNoEnd(1)});
          }
          table.closeFile(1);
          EXPECT_EQ(got.size(), c.lines.size()) << (asViews ? "views" : "lines");
          for (std::size_t i = 0; i < std::min(got.size(), c.lines.size()); ++i) {
            EXPECT_TRUE(got[i] == c.lines[i]) << "line " << i << " '" << got[i].line << "'";
          }
        }
      }
    }
  }
  // Any other file keeps the rule that a byte 26 ends the data.
  EXPECT_EQ(readAll("AB\r\n\x1a"
                    "CD\r\n"),
            (std::vector<std::string>{"AB"}));
}

// A file read up to some line and then again from its start returns the
// same lines. What was read is kept in memory when it fits the limit (a run of
// NUL bytes takes no room), so the start of the file may then change on
// disk without the lines changing; beyond the limit the file is read again
// from the disk. With tellDamage, damaged data ends the file's data without
// ending the run.
TEST_F(LineFiles, AFileReadAgainFromItsStart) {
  std::string log;
  for (int i = 0; i < 10000; ++i) log += "line " + std::to_string(i) + "\r\n";
  auto readRest = [&] {
    std::string read;
    while (!files.atEnd(1)) read += testing::nextLine(files, 1) + "\r\n";
    return read;
  };
  auto withoutNul = [](std::string bytes) {
    std::erase(bytes, '\0');
    return bytes;
  };
  for (const bool compressed : {false, true}) {
    for (const bool hole : {false, true}) {
      for (const int linesFirst : {1, 10000}) {
        for (const std::size_t limit : {std::size_t{0}, std::size_t{65536}}) {
          SCOPED_TRACE(std::to_string(linesFirst) + " lines first, kept up to " +
                       std::to_string(limit) + (hole ? ", after a hole" : "") +
                       (compressed ? ", gzipped" : ""));
          const std::string bytes = (hole ? std::string(300000, '\0') : "") + log;
          disk.addFile("C:\\BBS\\MAIL.LOG", compressed ? testing::gzipped(bytes) : bytes);
          files.openLineFile("MAIL.LOG", 1, FileMode::input);
          if (compressed) files.readThrough(1, *compressionOfName(".gz"));
          files.keepWhatIsRead(1, limit);
          for (int i = 0; i < linesFirst; ++i) testing::nextLine(files, 1);
          const bool kept = files.readAgainFromStart(1);
          EXPECT_EQ(kept, limit != 0 && linesFirst < 10000);
          // Another program writes over the head meanwhile.
          const std::string changed = std::string(100, 'X') + bytes.substr(100);
          if (!compressed) disk.addFile("C:\\BBS\\MAIL.LOG", changed);
          EXPECT_TRUE(readRest() == withoutNul(compressed || kept ? bytes : changed));
          files.closeFile(1);
        }
      }
    }
  }
  const std::string compressed = testing::gzipped(log);
  disk.addFile("C:\\BBS\\CUT.GZ", compressed.substr(0, compressed.size() / 2));
  files.openLineFile("CUT.GZ", 1, FileMode::input);
  files.readThrough(1, *compressionOfName(".gz"));
  files.tellDamage(1);
  const std::string read = readRest();  // its last line cut where the data ends
  EXPECT_TRUE(read.size() > 2 && log.starts_with(read.substr(0, read.size() - 2)));
  EXPECT_EQ(files.damageOf(1), "damaged gzip data: the file ends inside its compressed data");
  files.closeFile(1);
}

// A gzip file is read as the lines it holds; damaged gzip data ends the run
// as a data error of the disk, naming what was wrong.
TEST_F(LineFiles, AGzipFileIsReadAsTheLinesItHolds) {
  std::string log;
  for (int i = 0; i < 3000; ++i) log += "line " + std::to_string(i) + "\r\n";
  disk.addFile("C:\\BBS\\MAIL.LOG.1.gz", testing::gzipped(log));
  files.openLineFile("MAIL.LOG.1.gz", 1, FileMode::input);
  files.readThrough(1, *compressionOfName(".gz"));
  std::string read;
  while (!files.atEnd(1)) read += testing::nextLine(files, 1) + "\r\n";
  files.closeFile(1);
  EXPECT_TRUE(read == log);

  const std::string compressed = testing::gzipped(log);
  disk.addFile("C:\\BBS\\CUT.GZ", compressed.substr(0, compressed.size() / 2));
  files.openLineFile("CUT.GZ", 1, FileMode::input);
  files.readThrough(1, *compressionOfName(".gz"));
  const std::optional<RunFailure> failure = testing::failureRaisedBy([&] {
    while (!files.atEnd(1)) testing::nextLine(files, 1);
  });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code(), FailureCode::deviceIoError);
  EXPECT_EQ(failure->subject().pathAsWritten, "CUT.GZ");
  EXPECT_EQ(failure->subject().reason,
            "damaged gzip data: the file ends inside its compressed data");
  files.closeAllAfterFailure();
}

// Wrong handling at a bound shows up as a line cut in two, an extra empty line or a stray CR.
TEST_F(LineFiles, LinesAcrossBufferRefills) {
  // Line ends split over 512-byte refills, and lines longer than the buffer.
  std::string bytes;
  std::vector<std::string> expected;
  // 510 characters with CR LF and 511 with LF each make exactly 512 bytes, and the next line's 512
  // characters put its CR LF just past a multiple of 512. Each non-empty line has its own letter,
  // so mixed-up pieces would be seen.
  for (int length : {510, 511, 512, 600, 0, 1023, 3000, 7}) {
    std::string line(static_cast<std::size_t>(length), static_cast<char>('a' + length % 26));
    bytes += line + (length % 2 == 0 ? "\r\n" : "\n");
    expected.push_back(line);
  }
  EXPECT_EQ(readAll(bytes), expected);
  using Lines = std::vector<std::string>;
  // A CR that is the last byte of a refill, its LF the first of the next.
  EXPECT_EQ(readAll(std::string(511, 'x') + "\r\nY"), (Lines{std::string(511, 'x'), "Y"}));
  // The same at the bounds of the views that reading takes, with each line
  // end and with NUL and byte 26 beside them.
  const std::string view(smallReadView - 1, 'v');
  struct Case {
    const char* name;
    std::string tail;  // after smallReadView - 1 bytes
    Lines lines;       // after the first line
  };
  const Case cases[] = {
      {"CR LF across", "\r\nY", {"Y"}},
      {"CR across", "\rY", {"Y"}},
      {"LF last in the view", "\nY", {"Y"}},
      {"LF CR across", "\n\rY\r\n", {"", "Y"}},
      {"CR then byte 26", "\r\x1AZ", {}},
      {"LF then byte 26", "\n\x1AZ", {}},
      {"CR NUL LF across", std::string("\r\0\nY", 4), {"", "Y"}},
      {"NUL last in the view", std::string("\0\nY", 3), {"Y"}},
      {"byte 26 first in the next view", "w\x1AZ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A tail that starts with an ordinary byte lengthens the first line to a full view of 8192
    // characters; the other tails start with a line end or a NUL, which adds nothing to it.
    Lines lines = {c.tail.front() == 'w' ? view + "w" : view};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(readAll(view + c.tail), lines);
  }
  // Lines over several views, each end at a different place in them.
  bytes.clear();
  expected.clear();
  // Lengths 8189 to 8195, the even ones closed by CR LF and the odd ones by LF, keep the line ends
  // within a few bytes of a bound. The fourth line ends at exactly 32768 bytes, four whole views,
  // and the fifth two bytes past the next bound.
  for (std::size_t length = smallReadView - 3; length <= smallReadView + 3; ++length) {
    std::string line(length, static_cast<char>('a' + length % 26));
    bytes += line + (length % 2 == 0 ? "\r\n" : "\n");
    expected.push_back(line);
  }
  EXPECT_EQ(readAll(bytes), expected);
}

TEST_F(LineFiles, LineBytesAtEveryOffset) {
  // The scan for line bytes works on blocks of bytes; each of them must be
  // found wherever it lies in a block.
  for (std::size_t offset = 0; offset < 70; ++offset) {
    // Offsets 0 to 69 reach every place in a block of up to 64 bytes and some places beyond it.
    // The 40 bytes that follow show that the scan goes on correctly after the find.
    SCOPED_TRACE(offset);
    const std::string head(offset, 'h');
    const std::string tail(40, 't');
    using Lines = std::vector<std::string>;
    EXPECT_EQ(readAll(head + "\r" + tail), (Lines{head, tail}));
    EXPECT_EQ(readAll(head + "\n" + tail), (Lines{head, tail}));
    // The NUL ends no line, so the text on both sides of it must come back joined.
    EXPECT_EQ(readAll(head + '\0' + tail), (Lines{head + tail}));
    // At offset 0 the data ends before it begins, which means no line at all and not one empty
    // line.
    EXPECT_EQ(readAll(head + "\x1A" + tail), offset == 0 ? Lines{} : Lines{head});
    // These bytes are ordinary text and must not stop the scan. 0x1B is the neighbour of byte 26,
    // and 0x80 and 0xFF are negative as signed characters, so a signed "less than" test would take
    // them for control bytes.
    EXPECT_EQ(readAll(head + "\t\x1B\x7F\x80\xFF" + tail),
              (Lines{head + "\t\x1B\x7F\x80\xFF" + tail}));
  }
}

TEST_F(LineFiles, ReadingPastTheEnd) {
  disk.addFile(logName,
               "AB\r\n\x1A"
               "CD\r\n");
  files.openLineFile("MAIL.LOG", 1, FileMode::input);
  EXPECT_EQ(testing::nextLine(files, 1), "AB");
  EXPECT_TRUE(files.atEnd(1));
  EXPECT_FAILS_WITH(testing::nextLine(files, 1), FailureCode::inputPastEndOfFile);
  disk.addFile("C:\\BBS\\EMPTY", "");
  files.openLineFile("EMPTY", 2, FileMode::input);
  EXPECT_FAILS_WITH(testing::nextLine(files, 2), FailureCode::inputPastEndOfFile);
}

TEST_F(LineFiles, LineLengthLimit) {
  const std::string longest(static_cast<std::size_t>(maxTextLength), 'L');
  EXPECT_EQ(readAll(longest + "\r\n"), (std::vector<std::string>{longest}));
  EXPECT_EQ(readAll(longest + "\n"), (std::vector<std::string>{longest}));
  // NUL bytes are not characters of the line.
  EXPECT_EQ(readAll(longest + std::string(3, '\0') + "\n"), (std::vector<std::string>{longest}));
  for (const std::string& tooLong : {longest + "X", std::string(200000, 'M')}) {
    disk.addFile(logName, tooLong + "\nNEXT\n");
    files.openLineFile("MAIL.LOG", 1, FileMode::input);
    EXPECT_FAILS_WITH(testing::nextLine(files, 1), FailureCode::outOfStringSpace);
    files.closeFile(1);
  }
}

TEST_F(LineFiles, LongLinesCut) {
  // A file set to cut long lines returns the first maxTextLength characters
  // of a long line; the rest of that line is dropped, and the next line is
  // read unchanged.
  const auto limit = static_cast<std::size_t>(maxTextLength);
  // The flag is expected to be set only if a real character was dropped. With limit characters and
  // then a NUL nothing is lost, so it stays false.
  struct Case {
    const char* name;
    std::string line;  // then CR LF and "NEXT"
    std::string read;
    bool cut;
  };
  // In the last case limit - 1 characters leave one free place: "g" takes it, "h" is dropped and
  // the line counts as cut.
  const Case cases[] = {
      {"at the limit", std::string(limit, 'a'), std::string(limit, 'a'), false},
      {"one past", std::string(limit, 'b') + "c", std::string(limit, 'b'), true},
      {"many views long", std::string(200000, 'd'), std::string(limit, 'd'), true},
      {"NUL after the limit", std::string(limit, 'e') + std::string(1, '\0'),
       std::string(limit, 'e'), false},
      {"two past", std::string(limit - 1, 'f') + "gh", std::string(limit - 1, 'f') + "g", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Dropping the rest must stop at each kind of line end and take CR LF as one. If the LF were
    // left over, an empty line would come before "NEXT".
    for (const char* end : {"\r\n", "\n", "\r"}) {
      disk.addFile(logName, c.line + end + "NEXT");
      files.openLineFile("MAIL.LOG", 1, FileMode::input);
      // Asked for after opening, as it applies to an open number. Without it the long lines here
      // would fail with outOfStringSpace.
      files.cutLongLines(1);
      std::string_view line;
      Text spill;
      ASSERT_TRUE(files.readLineView(1, line, spill));
      EXPECT_EQ(line, c.read);
      EXPECT_EQ(files.lineWasCut(1), c.cut);
      ASSERT_TRUE(files.readLineView(1, line, spill));
      EXPECT_EQ(line, "NEXT");
      // The mark belongs to the line read last, so the short line must clear it. A caller has to
      // look at it before reading on.
      EXPECT_FALSE(files.lineWasCut(1));
      EXPECT_FALSE(files.readLineView(1, line, spill));
      files.closeFile(1);
    }
  }
  // Only an input file can be set to cut long lines.
  files.openLineFile("OUT.TXT", 1, FileMode::output);
  EXPECT_FAILS_WITH(files.cutLongLines(1), FailureCode::badFileMode);
}

// A caller that loops over a long log can keep one Text and avoid an allocation per line.
TEST_F(LineFiles, ReadLineIntoReusesTheCallersText) {
  std::string bytes;
  for (int i = 0; i < 100; ++i) bytes += "a line of the log " + std::to_string(i) + "\r\n";
  disk.addFile(logName, bytes);
  files.openLineFile("MAIL.LOG", 1, FileMode::input);
  Text line;
  // The longest line here has 20 characters, so 200 is ample and growth can't be the reason for
  // new storage. If the address changes, the call has replaced the caller's buffer.
  line.reserve(200);
  const char* storage = line.data();
  int count = 0;
  while (!files.atEnd(1)) {
    files.readLineInto(1, line);
    EXPECT_EQ(line, "a line of the log " + std::to_string(count));
    EXPECT_EQ(line.data(), storage);
    ++count;
  }
  // Guards against a loop that ends early, in which the checks above would pass for too few lines.
  EXPECT_EQ(count, 100);
}

TEST_F(LineFiles, WrittenLinesEndInCrLf) {
  std::vector<std::string> lines;
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    // Byte 26 has a meaning in reading only; in writing it goes out like other bytes, and none is
    // added at the end of the file.
    lines.push_back(std::string(static_cast<std::size_t>(i % 13), 'w') + "\x1A");
    expected += lines.back() + "\r\n";
  }
  lines.push_back("");
  expected += "\r\n";
  // The lines come to 522 bytes with their ends, so the text also crosses a buffer of 512.
  EXPECT_EQ(writeAll(FileMode::output, lines), expected);
}

TEST_F(LineFiles, WriteOutsAreWholeBuffers) {
  files.openLineFile("OUT.TXT", 1, FileMode::output);
  // 510 characters and CR LF are 512 bytes. A full buffer is kept until more bytes arrive, so the
  // disk has seen no write yet.
  files.writeLine(1, std::string(510, 'a'));  // exactly fills the buffer
  EXPECT_TRUE(disk.writeSizes().empty());
  files.writeLine(1, std::string(600, 'b'));
  // The second line adds 602 bytes, 1114 in all: two buffers of 512 go out and 90 bytes wait for
  // the close.
  EXPECT_EQ(disk.writeSizes(), (std::vector<std::size_t>{512, 512}));
  files.closeFile(1);
  EXPECT_EQ(disk.writeSizes(), (std::vector<std::size_t>{512, 512, 90}));
  EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT.TXT"),
            std::string(510, 'a') + "\r\n" + std::string(600, 'b') + "\r\n");
}

// A record written after the lines closes the file with no line end of
// its own, and crosses the buffer's edge like a line.
TEST_F(LineFiles, BytesGoOutWithoutALineEnd) {
  files.openLineFile("OUT.TXT", 1, FileMode::output);
  files.writeLine(1, std::string(500, 'a'));
  files.writeBytes(1, std::string("\x1a") + std::string(20, 'r'));
  files.closeFile(1);
  EXPECT_EQ(disk.writeSizes(), (std::vector<std::size_t>{512, 11}));
  EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT.TXT"),
            std::string(500, 'a') + "\r\n\x1a" + std::string(20, 'r'));
}

TEST_F(LineFiles, OutputKeepsOldBytesUntilTheFirstWriteOut) {
  disk.addFile("C:\\BBS\\OUT.TXT", std::string(2000, 'o'));
  files.openLineFile("OUT.TXT", 1, FileMode::output);
  files.writeLine(1, "new");
  // The five new bytes are still in the buffer, so a run that stopped here would not have harmed
  // the old file.
  EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT.TXT"), std::string(2000, 'o'));
  files.closeFile(1);
  // Far shorter than the old 2000 bytes, and none of them may remain behind the new text.
  EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT.TXT"), "new\r\n");
  // Opened and closed with nothing written: truncated to length 0.
  EXPECT_EQ(writeAll(FileMode::output, {}), "");
}

TEST_F(LineFiles, UseOfAFileNumber) {
  disk.addFile(logName, "AB\r\n");
  files.openLineFile("MAIL.LOG", 1, FileMode::input);
  files.openLineFile("OUT.TXT", 2, FileMode::output);
  struct Case {
    const char* name;
    std::function<void()> call;
    FailureCode code;
  };
  const Case cases[] = {
      {"read number 0", [&] { testing::nextLine(files, 0); }, FailureCode::badFileNameOrNumber},
      {"read number 256", [&] { testing::nextLine(files, 256); }, FailureCode::badFileNameOrNumber},
      {"read a closed number", [&] { testing::nextLine(files, 3); },
       FailureCode::badFileNameOrNumber},
      {"write a closed number", [&] { files.writeLine(3, "x"); }, FailureCode::badFileNameOrNumber},
      {"write number -1", [&] { files.writeLine(-1, "x"); }, FailureCode::badFileNameOrNumber},
      {"end test on a closed number", [&] { files.atEnd(3); }, FailureCode::badFileNameOrNumber},
      {"end test on an output file", [&] { files.atEnd(2); }, FailureCode::badFileMode},
      {"read an output file", [&] { testing::nextLine(files, 2); },
       FailureCode::inputPastEndOfFile},
      {"read an output file as views",
       [&] {
         std::string_view line;
         Text spill;
         files.readLineView(2, line, spill);
       },
       FailureCode::badFileMode},
      {"write an input file", [&] { files.writeLine(1, "x"); }, FailureCode::badFileMode},
      {"open an open number", [&] { files.openLineFile("X", 1, FileMode::input); },
       FailureCode::fileAlreadyOpen},
      {"open number 0", [&] { files.openLineFile("X", 0, FileMode::input); },
       FailureCode::badFileNameOrNumber},
      {"open number 256", [&] { files.openLineFile("X", 256, FileMode::output); },
       FailureCode::badFileNameOrNumber},
      {"empty path before the number", [&] { files.openLineFile("", 0, FileMode::input); },
       FailureCode::badFileNameOrNumber},
      {"bad name before the number", [&] { files.openLineFile("A*B", 1, FileMode::input); },
       FailureCode::badFileName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FAILS_WITH(c.call(), c.code);
  }
  files.closeFile(7);  // not open: ignored
  EXPECT_EQ(testing::nextLine(files, 1), "AB");
}

TEST_F(LineFiles, SameFileOpenTwice) {
  disk.addFile(logName, "AB\r\n");
  disk.addFile("C:\\BBS\\OUT.TXT", "");
  files.openLineFile("MAIL.LOG", 1, FileMode::input);
  files.openLineFile("c:\\bbs\\mail.log", 2, FileMode::input);  // reading twice is allowed
  EXPECT_FAILS_WITH(files.openLineFile("mail.log", 3, FileMode::output),
                    FailureCode::fileAlreadyOpen);
  files.openLineFile("Out.Txt", 3, FileMode::output);
  EXPECT_FAILS_WITH(files.openLineFile("\\BBS\\OUT.TXT", 4, FileMode::output),
                    FailureCode::fileAlreadyOpen);
  files.openLineFile("OUT.TXT", 4, FileMode::input);  // an input is not checked against outputs
  EXPECT_TRUE(files.atEnd(4)) << "the old file until the output is closed";
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

// A replacement that meets a full disk is dropped and the old file stays;
// a file written in place keeps the bytes that fitted.
TEST_F(LineFiles, DiskFullGivesUpTheFile) {
  // The second round opens number 1 again, so it also depends on the first having let go of
  // everything after its failures.
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "written in place" : "replaced");
    disk.addFile("C:\\BBS\\OUT.TXT", "old");
    disk.addFile("C:\\BBS\\TWO.TXT", "old two");
    disk.setWrittenInPlace("C:\\BBS\\OUT.TXT", inPlace);
    disk.setWrittenInPlace("C:\\BBS\\TWO.TXT", inPlace);
    disk.setFreeSpace(1000);
    files.openLineFile("OUT.TXT", 1, FileMode::output);
    // 1002 bytes with the line end: 512 go out, 490 stay in the buffer and 488 bytes of space
    // remain.
    files.writeLine(1, std::string(1000, 'a'));  // the first write-out fits
    // The next 102 bytes fill the buffer again, and of those 512 only 488 fit. They are all from
    // the first line, which makes exactly 1000 times "a" on the disk.
    EXPECT_FAILS_WITH(files.writeLine(1, std::string(100, 'b')), FailureCode::diskFull);
    EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT.TXT"), inPlace ? std::string(1000, 'a') : "old");
    EXPECT_EQ(files.freeFileNumber(), 1) << "given up";
    EXPECT_EQ(disk.openHandleCount(), 0U);
    files.closeAllFiles();  // nothing left to write out again

    // At closing: the last write-out does not fit.
    disk.setFreeSpace(10);
    files.openLineFile("TWO.TXT", 1, FileMode::output);
    // Twelve bytes with CR LF, all held until the close. Ten fit, so a file written in place ends
    // up with the digits and without its line end.
    files.writeLine(1, "0123456789");
    EXPECT_FAILS_WITH(files.closeFile(1), FailureCode::diskFull);
    EXPECT_EQ(disk.fileContents("C:\\BBS\\TWO.TXT"), inPlace ? "0123456789" : "old two");
    EXPECT_EQ(files.freeFileNumber(), 1);
    EXPECT_EQ(disk.openHandleCount(), 0U);
  }
}

// The end of a failed run drops the replacement being written and flushes
// a file written in place; a file table destroyed with files still open
// writes none of them out.
TEST_F(LineFiles, OpenOutputsAtTheEndOfAFailedRun) {
  disk.addFile("C:\\BBS\\NEW.TXT", "old new");
  disk.addFile("C:\\BBS\\DEV.TXT", "old dev");
  disk.setWrittenInPlace("C:\\BBS\\DEV.TXT");
  files.openLineFile("NEW.TXT", 1, FileMode::output);
  files.openLineFile("DEV.TXT", 2, FileMode::output);
  // A file that did not exist has no old contents to go back to, so dropping its replacement must
  // leave no file at all.
  files.openLineFile("ABSENT.TXT", 3, FileMode::output);
  for (int number = 1; number <= 3; ++number) files.writeLine(number, "written");
  files.closeAllAfterFailure();
  EXPECT_EQ(disk.fileContents("C:\\BBS\\NEW.TXT"), "old new");
  EXPECT_EQ(disk.fileContents("C:\\BBS\\DEV.TXT"), "written\r\n");
  EXPECT_FALSE(disk.hasFile("C:\\BBS\\ABSENT.TXT"));
  EXPECT_EQ(disk.openHandleCount(), 0U);

  {
    // The inner block ends the table's life before the checks, so its destructor has to release
    // the handle. It has its own set of numbers, so 1 is free in it.
    FileTable abandoned(disk);
    abandoned.openLineFile("NEW.TXT", 1, FileMode::output);
    abandoned.writeLine(1, "never");
  }
  EXPECT_EQ(disk.fileContents("C:\\BBS\\NEW.TXT"), "old new");
  EXPECT_EQ(disk.openHandleCount(), 0U);
}

// Two outputs of one file: each replaces what the file held when it was
// closed, and a later one that fails leaves what the earlier one wrote.
TEST_F(LineFiles, TwoOutputsOfOneFile) {
  files.openLineFile("OUT.TXT", 1, FileMode::output);
  files.writeLine(1, "first");
  files.closeFile(1);
  // Set after the first close, so the second output opens without trouble and fails when its
  // buffered line is written at the close.
  disk.setFreeSpace(0);
  files.openLineFile("c:\\bbs\\out.txt", 1, FileMode::output);
  files.writeLine(1, "second");
  EXPECT_FAILS_WITH(files.closeFile(1), FailureCode::diskFull);
  EXPECT_EQ(disk.fileContents("C:\\BBS\\OUT.TXT"), "first\r\n");
}

TEST_F(LineFiles, CloseAllGoesOnAfterAFailure) {
  for (int number = 1; number <= 3; ++number) {
    files.openLineFile("F" + std::to_string(number), number, FileMode::output);
    files.writeLine(number, "line " + std::to_string(number));
  }
  // The 1 lets one write pass. Each file has a single short line and so a single write at its
  // close, which makes the second write that of F2.
  disk.failOperation(DiskOperation::write, DiskError::ioError, 1);  // the second file
  // The failure still reaches the caller, although F1 has been completed before it.
  EXPECT_FAILS_WITH(files.closeAllFiles(), FailureCode::deviceIoError);
  EXPECT_EQ(files.freeFileNumber(), 1);
  EXPECT_EQ(disk.fileContents("C:\\BBS\\F1"), "line 1\r\n");
  EXPECT_FALSE(disk.hasFile("C:\\BBS\\F2")) << "its replacement dropped";
  // Closing everything again after a failure is allowed and must not report the old error once
  // more.
  files.closeAllFiles();
  EXPECT_EQ(disk.fileContents("C:\\BBS\\F3"), "line 3\r\n");
  EXPECT_EQ(disk.openHandleCount(), 0U);

  // A refused close frees the file number too.
  files.openLineFile("F4", 4, FileMode::output);
  disk.failOperation(DiskOperation::close, DiskError::accessDenied);
  EXPECT_FAILS_WITH(files.closeFile(4), FailureCode::pathFileAccessError);
  EXPECT_EQ(files.freeFileNumber(), 1);
}

TEST_F(LineFiles, RefusalsWhenOpening) {
  disk.addFile("C:\\BBS\\RO.TXT", "old\r\n");
  disk.setReadOnly("C:\\BBS\\RO.TXT");
  disk.addFile("C:\\BBS\\LOCKED.TXT", "old\r\n");
  disk.setLockedElsewhere("C:\\BBS\\LOCKED.TXT");
  disk.addFile("C:\\BBS\\LOCKED.DEV", "old\r\n");
  disk.setLockedElsewhere("C:\\BBS\\LOCKED.DEV");
  disk.setWrittenInPlace("C:\\BBS\\LOCKED.DEV");
  disk.addDirectory("C:\\BBS\\DIR");
  disk.addFile("C:\\BBS\\PLAIN", "");
  constexpr auto input = FileMode::input;
  constexpr auto output = FileMode::output;
  using F = FailureCode;
  constexpr std::optional<FailureCode> opens;
  struct Case {
    const char* path{};
    FileMode mode{};
    std::optional<FailureCode> code;
  };
  const Case cases[] = {
      {"MISSING", input, F::fileNotFound},
      {"NODIR\\X", input, F::pathNotFound},
      {"NODIR\\X", output, F::pathNotFound},
      {"PLAIN\\X", output, F::pathNotFound},
      {"DIR", input, F::pathFileAccessError},
      {"DIR", output, F::pathFileAccessError},
      {"RO.TXT", input, opens},
      {"RO.TXT", output, F::pathFileAccessError},
      {"LOCKED.TXT", input, opens},
      // Another writer's lock stops only a file written in place: a
      // replacement is a new file.
      {"LOCKED.TXT", output, opens},
      {"LOCKED.DEV", output, F::permissionDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(testing::failureCodeOf([&] {
                files.openLineFile(c.path, 1, c.mode);
                files.closeFile(1);
              }),
              c.code);
    EXPECT_EQ(disk.openHandleCount(), 0U);
  }
  EXPECT_EQ(disk.fileContents("C:\\BBS\\RO.TXT"), "old\r\n");
  EXPECT_EQ(disk.fileContents("C:\\BBS\\LOCKED.DEV"), "old\r\n");
}

TEST_F(LineFiles, RefusalsByModeAndStep) {
  using F = FailureCode;
  constexpr std::optional<FailureCode> unmet;  // the opening never meets the step
  // The failure each refusal gives for an input, an output and an input
  // created empty when it is missing (the configuration).
  struct Case {
    DiskOperation operation{};
    DiskError error{};
    std::optional<FailureCode> input, output, inputCreating;
  };
  // The file exists except for create, whose cases open a missing file.
  const Case cases[] = {
      {DiskOperation::openExisting, DiskError::tooManyOpenFiles, F::tooManyFiles, F::tooManyFiles,
       F::tooManyFiles},
      {DiskOperation::openExisting, DiskError::other, F::fileNotFound, F::tooManyFiles,
       F::fileNotFound},
      {DiskOperation::openExisting, DiskError::writeProtected, F::permissionDenied,
       F::permissionDenied, F::permissionDenied},
      {DiskOperation::openExisting, DiskError::notReady, F::diskNotReady, F::diskNotReady,
       F::diskNotReady},
      {DiskOperation::openExisting, DiskError::unknownMedia, F::diskMediaError, F::diskMediaError,
       F::diskMediaError},
      {DiskOperation::openExisting, DiskError::unknownUnit, F::deviceUnavailable,
       F::deviceUnavailable, F::deviceUnavailable},
      // When the new file of an output is refused for lack of room, an
      // inode or memory, or by the device, the run ends and the old file
      // stays (checked below).
      {DiskOperation::openExisting, DiskError::noRoom, F::fileNotFound, F::tooManyFiles,
       F::fileNotFound},
      {DiskOperation::openExisting, DiskError::noMemory, F::outOfMemory, F::outOfMemory,
       F::outOfMemory},
      {DiskOperation::openExisting, DiskError::ioError, F::deviceIoError, F::deviceIoError,
       F::deviceIoError},
      {DiskOperation::create, DiskError::noRoom, F::fileNotFound, F::tooManyFiles, F::tooManyFiles},
      {DiskOperation::create, DiskError::accessDenied, F::fileNotFound, F::pathFileAccessError,
       F::pathFileAccessError},
      {DiskOperation::create, DiskError::tooManyOpenFiles, F::fileNotFound, F::tooManyFiles,
       F::tooManyFiles},
      {DiskOperation::read, DiskError::ioError, F::deviceIoError, unmet, F::deviceIoError},
      {DiskOperation::read, DiskError::sharingViolation, F::permissionDenied, unmet,
       F::permissionDenied},
      {DiskOperation::read, DiskError::accessDenied, F::pathFileAccessError, unmet,
       F::pathFileAccessError},
      {DiskOperation::write, DiskError::writeFault, unmet, F::deviceFault, unmet},
      {DiskOperation::write, DiskError::noRoom, unmet, F::diskFull, unmet},
      // Only a file written in place is truncated.
      {DiskOperation::truncate, DiskError::accessDenied, unmet, F::pathFileAccessError, unmet},
  };
  int round = 0;
  for (const Case& c : cases) {
    enum class Way { input, output, inputCreating };
    for (auto [way, expected] : {std::pair{Way::input, c.input}, std::pair{Way::output, c.output},
                                 std::pair{Way::inputCreating, c.inputCreating}}) {
      SCOPED_TRACE("case " + std::to_string(round) + " way " +
                   std::to_string(static_cast<int>(way)));
      const FileMode mode = way == Way::output ? FileMode::output : FileMode::input;
      const std::string name = "F" + std::to_string(round++);
      if (c.operation != DiskOperation::create) disk.addFile("C:\\BBS\\" + name, "some text");
      if (c.operation == DiskOperation::truncate) disk.setWrittenInPlace("C:\\BBS\\" + name);
      disk.failOperation(c.operation, c.error);
      const std::optional<FailureCode> got = testing::failureCodeOf([&] {
        if (way == Way::inputCreating) {
          files.openInputCreating(name, 1);
        } else {
          files.openLineFile(name, 1, mode);
        }
        if (mode == FileMode::input) {
          testing::nextLine(files, 1);
        } else {
          files.writeLine(1, "x");
        }
        files.closeFile(1);
      });
      // An injected error that the mode never met stays; drop it.
      files.closeAllFiles();
      EXPECT_EQ(got, expected);
      EXPECT_EQ(disk.openHandleCount(), 0U);
      if (c.operation == DiskOperation::openExisting && mode == FileMode::output) {
        EXPECT_EQ(disk.fileContents("C:\\BBS\\" + name), "some text");
      }
      disk.clearFailures();
    }
  }
}

}  // namespace
}  // namespace quorvex
