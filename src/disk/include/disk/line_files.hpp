// Line files: files opened by file number for input or output, read and
// written a line at a time through a 512-byte buffer. Written lines end in
// CR LF. Reading treats CR LF, a lone CR, a lone LF or the end of the data
// as the end of a line, drops NUL bytes and stops at byte 26. A line longer
// than the longest string is a failure, or is cut short when the file was
// set to cut long lines. An output is written to a replacement where the disk can make
// one: readers see the old file until the output is closed, and a run that
// fails while it is open leaves the old file as it was.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/failure.hpp"
#include "basic/text_ops.hpp"
#include "disk/compressions.hpp"
#include "disk/disk_errors.hpp"
#include "disk/file_system.hpp"

namespace quorvex {

enum class FileMode : std::uint8_t { input = 1, output = 2 };

inline constexpr int maxFileNumber = 255;
inline constexpr std::size_t fileBufferSize = 512;
// Reading takes views of the disk's own buffer of up to this many bytes at
// a time. The bytes and lines read are the same for any size; a larger size
// means fewer lines that cross two views, and the log scan's block path
// hands each of those to the exact steps. The size is a multiple of 512
// that divides the host's read-ahead, so that the host reads the same
// blocks as it would with 512. Tests of the views' edges pass a smaller
// size.
inline constexpr std::size_t defaultReadViewSize = std::size_t{1024} * 1024;

struct OpenFile;

// A path as it is written in the configuration, with the number of the
// configuration line it came from (0 for a fixed name such as NOTUSED.LST).
// The diagnostic of a failure on the file shows both.
struct ConfiguredPath {
  Text path;
  int configLine = 0;

  ConfiguredPath() = default;
  // Converts from any string; the path came from no configuration line
  // unless one is given.
  template <class Written>
  requires std::convertible_to<const Written&, std::string_view> ConfiguredPath(
      const Written& written, int line = 0)  // NOLINT: implicit
      : path(std::string_view(written)), configLine(line) {}
};

// The names of an open file, for the diagnostics of its failures.
struct FileNames {
  std::string fullName;
  std::string pathAsWritten;
  int configLine = 0;  // the configuration line of the path; 0 for none
};

class FileTable {
 public:
  explicit FileTable(FileSystem& disk, std::size_t readViewSize = defaultReadViewSize);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  int freeFileNumber() const;
  // A failure on a path that came from a configuration line names that line.
  void openLineFile(const ConfiguredPath& path, int fileNumber, FileMode mode,
                    const Where& where = Where::current());
  // Opens a file for input, creating it empty first when it is missing; an
  // existing file is only read. True when it was created.
  bool openInputCreating(std::string_view path, int fileNumber,
                         const Where& where = Where::current());
  // fullNameOf returns the full name of a path, failing as opening it would;
  // entriesOf returns the names of a directory's entries, spelled as on disk.
  Text fullNameOf(const ConfiguredPath& path, const Where& where = Where::current());
  std::vector<std::string> entriesOf(std::string_view directoryFullName);
  // Whether the path names an existing entry (a dangling link included);
  // false for a path that breaks the rules for file names.
  bool hasEntry(const ConfiguredPath& path);
  // The subject that a failure on a path names: the path as written, its
  // configuration line and the host path (the path must follow the rules
  // for file names).
  FailureSubject subjectOfPath(const ConfiguredPath& path, const Where& where = Where::current());
  // Opens a file for input as openLineFile does, except that a refusal
  // showing that the entry is not a readable file (missing, a dangling
  // link, a directory, a FIFO, a socket, a device, no permission) is
  // returned and the file number stays free; any other refusal ends the
  // run.
  DiskStatus openInputIfReadable(const ConfiguredPath& path, int fileNumber,
                                 const Where& where = Where::current());
  // A path worked out for comparing with others: its full name in the form
  // that names compare in and, when the file exists, its identity on disk. None for a path that
  // breaks the rules for full names (it fails where it is opened) or names the null device (which
  // holds nothing that writing could lose).
  struct ComparedFile {
    Text nameKey;
    std::optional<FileIdentity> identity;
  };
  std::optional<ComparedFile> fileToCompare(std::string_view path);
  // Whether two paths lead to the same file: the same file on disk (a link
  // to it counts), or, for a missing file, the same full name. A path that
  // leads to no file is the same as none.
  static bool sameFile(const std::optional<ComparedFile>& first,
                       const std::optional<ComparedFile>& second);
  bool sameFile(std::string_view first, std::string_view second);
  // Returns the identity of the file open under a file number, whatever its
  // names are now; none when the disk cannot identify it.
  std::optional<FileIdentity> identityOf(int fileNumber, const Where& where = Where::current());
  bool atEnd(int fileNumber, const Where& where = Where::current());
  // Reads the next line into a string that the caller keeps, so that
  // reading a long file allocates no new string per line.
  void readLineInto(int fileNumber, Text& line, const Where& where = Where::current());
  // atEnd followed by a line read when the file is not at its end; returns
  // false at the end. The line is a view into the read buffer when it lies
  // wholly inside it, and is gathered into spill otherwise; it stays valid
  // until the next read of the file number. A reader of a long file makes
  // one call per line.
  bool readLineView(int fileNumber, std::string_view& line, Text& spill,
                    const Where& where = Where::current());
  // The unread bytes in an input file's buffer, exactly as they are in the
  // file (line ends, NUL and byte 26 included); empty when the buffer is
  // used up or the data has ended. Reads nothing from the disk. This serves
  // a reader that takes whole lines from the buffer itself and then calls
  // skipBytes past them.
  std::string_view unreadBytes(int fileNumber, const Where& where = Where::current());
  // Marks the first count unread bytes as read (count is at most the
  // number of unread bytes).
  void skipBytes(int fileNumber, std::size_t count, const Where& where = Where::current());
  // From now on a line of the input file that is longer than the longest
  // string is cut to its first maxTextLength characters (the rest of the
  // line is read and dropped) instead of failing with "Out of string space".
  void cutLongLines(int fileNumber, const Where& where = Where::current());
  // From now on a byte 26 in the input file ends its data only when nothing
  // but bytes 26, 13 and 10 follow it to the end of the file (the end mark
  // that DOS programs leave); a byte 26 followed by any other byte is a
  // character of its line.
  void endMarkOnlyAtTheEnd(int fileNumber, const Where& where = Where::current());
  // Declares, before anything is read, that the input file is compressed:
  // its lines are those of the data it decompresses to (the compression
  // must be one that can be read). Damaged data ends the run with "Device
  // I/O error", as a data error of the disk does, unless tellDamage was
  // called for the file.
  void readThrough(int fileNumber, const Compression& compression,
                   const Where& where = Where::current());
  // From now on damaged compressed data ends the file's data instead of the
  // run, and damageOf describes what was wrong (empty while the data is
  // intact).
  void tellDamage(int fileNumber, const Where& where = Where::current());
  const std::string& damageOf(int fileNumber, const Where& where = Where::current());
  // Declares, before anything is read, that the input file is read in small
  // views and that its data read so far is kept, up to keepLimit bytes, for
  // readAgainFromStart.
  void keepWhatIsRead(int fileNumber, std::size_t keepLimit, const Where& where = Where::current());
  // Restarts reading the input file from its start, releasing its buffers
  // until then. When all the data read since keepWhatIsRead was kept, it is
  // read again from memory and reading from the disk (and the decompressor)
  // resumes where it stopped, so that no byte of the file is read twice;
  // otherwise the file is read again from the disk. Returns true when the
  // data was kept.
  bool readAgainFromStart(int fileNumber, const Where& where = Where::current());
  // What happened to the line read last from the file number: it was cut;
  // it held a byte 26 read as a character; it reached the end of the file
  // without a line end (and without a byte 26 after it).
  bool lineWasCut(int fileNumber, const Where& where = Where::current());
  bool lineHeldEndMark(int fileNumber, const Where& where = Where::current());
  bool lineHadNoEnd(int fileNumber, const Where& where = Where::current());
  void writeLine(int fileNumber, std::string_view text, const Where& where = Where::current());
  // Writes the bytes unchanged, with no line end (for a record that ends a
  // file).
  void writeBytes(int fileNumber, std::string_view bytes, const Where& where = Where::current());
  void closeFile(int fileNumber, const Where& where = Where::current());
  // Closes every open file, lowest file number first. A file whose closing
  // fails is given up before the failure is raised, so a second call goes on
  // with the files that are left.
  void closeAllFiles(const Where& where = Where::current());
  // Ends a failed run: replacements still open are dropped, so that their
  // old files stay, and the other files are closed as by closeAllFiles.
  void closeAllAfterFailure(const Where& where = Where::current());

 private:
  OpenFile& fileFor(int fileNumber, const Where& where);
  void openWithSubject(std::string_view path, int fileNumber, FileMode mode, int configLine,
                       bool createMissing, const Where& where, DiskStatus* refusal = nullptr);
  // When refusal is given, a refusal to open an input that shows the entry
  // is not a readable file is stored there instead of ending the run.
  void openNamed(std::string_view path, int fileNumber, FileMode mode, bool createMissing,
                 const Where& where, DiskStatus* refusal = nullptr);
  // The steps of opening a file: checkOpening works out the full name and
  // checks the file number and, for an output, that no other open file has
  // that name; openOnDisk gets the disk's handle (for a missing input,
  // creating it empty first when asked); lockInPlace locks an output that
  // is written in place.
  Text checkOpening(std::string_view path, int fileNumber, FileMode mode, const Where& where);
  OutputFile openOnDisk(std::string_view fullName, FileMode mode, bool createMissing,
                        const Where& where, DiskStatus* refusal);
  void lockInPlace(const OutputFile& opened, FileMode mode, const Where& where);
  FailureSubject subjectOf(std::string_view pathAsWritten, int configLine,
                           std::string_view fullName, int hostError);
  [[noreturn]] void failFile(const FileNames& names, DiskStatus refusal, DiskStep step,
                             const Where& where);
  bool fillBuffer(OpenFile& file, const Where& where);
  // Looks one byte ahead; returns true at the end of the data (no byte, or
  // byte 26).
  bool meetsEnd(OpenFile& file, const Where& where);
  // Whether the byte 26 at the current position ends the data; when it does
  // not, the position is moved back to it. Takes time in proportion to the
  // bytes read.
  bool isEndMark(OpenFile& file, const Where& where);
  void gatherLine(OpenFile& file, Text& line, const Where& where);
  void writeOut(int fileNumber, OpenFile& file, const Where& where);
  void giveUp(int fileNumber);

  FileSystem& disk_;
  const std::size_t readViewSize_;
  std::string openingFullName_;    // of the file being opened, once known
  bool createdByOpening_ = false;  // the last opening created the file
  std::array<std::unique_ptr<OpenFile>, maxFileNumber + 1> files_;
};

}  // namespace quorvex
