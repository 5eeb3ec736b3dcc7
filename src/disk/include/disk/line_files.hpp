// Text-line files: numbered files opened for input or output, read and
// written a line at a time through a 512-byte buffer. Lines end in CR LF
// when written; reading takes CR LF, a lone CR, a lone LF or the end of the
// data as the end of a line, drops NUL bytes and stops at byte 26. A line
// longer than a text can hold fails, or is cut for a file that asks for it.
// An output is written to a replacement where the disk makes one: readers
// see the old file until the output is closed, and a run that fails while
// it is open leaves the old file as it was.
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
// a time: the bytes and lines read are the same for any size, and a long
// log has fewer lines across two views (each of which the log scan's block
// path hands to the exact steps). A whole multiple of 512 that divides the
// host's read-ahead, so that the host reads the same blocks at the same
// lines as with 512. Tests of the views' edges give a smaller size.
inline constexpr std::size_t defaultReadViewSize = std::size_t{1024} * 1024;

struct OpenFile;

// A path as the configuration wrote it, with the number of the
// configuration line that gave it (0 for a fixed name such as NOTUSED.LST),
// which the failures of the file name on standard error.
struct ConfiguredPath {
  Text path;
  int configLine = 0;

  ConfiguredPath() = default;
  // From any text: a path that no configuration line gave, unless a line
  // is named.
  template <class Written>
  requires std::convertible_to<const Written&, std::string_view> ConfiguredPath(
      const Written& written, int line = 0)  // NOLINT: implicit
      : path(std::string_view(written)), configLine(line) {}
};

// The names of an open file, for the diagnostics of its failures.
struct FileNames {
  std::string fullName;
  std::string pathAsWritten;
  int configLine = 0;  // the configuration line that gave the path; 0 none
};

class FileTable {
 public:
  explicit FileTable(FileSystem& disk, std::size_t readViewSize = defaultReadViewSize);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  int freeFileNumber() const;
  // The failures of a path that a configuration line gave name that line.
  void openLineFile(const ConfiguredPath& path, int number, FileMode mode,
                    const Where& where = Where::current());
  // Opens a file for input, creating it empty first when it is missing; an
  // existing file is only read. True when it was created.
  bool openInputCreating(std::string_view path, int number, const Where& where = Where::current());
  // The full name of a path (failing as its opening would), and the names
  // of the entries of a directory given by its full name, as on disk.
  Text fullNameOf(const ConfiguredPath& path, const Where& where = Where::current());
  std::vector<std::string> entriesOf(std::string_view directoryFullName);
  // Whether the path names an entry that is there (a link that leads
  // nowhere included); false for a path that breaks the name rules.
  bool hasEntry(const ConfiguredPath& path);
  // What a failure concerning a path names: the path as written, its line
  // and the path on the host (the path is to keep to the name rules).
  FailureSubject subjectOfPath(const ConfiguredPath& path, const Where& where = Where::current());
  // Opens a file for input as openLineFile does, except that a refusal
  // showing that the entry is no file that can be read (missing, a
  // dangling link, a directory, a FIFO, a socket, a device, no permission)
  // is returned, the number left free; any other refusal ends the run.
  DiskStatus openInputIfReadable(const ConfiguredPath& path, int number,
                                 const Where& where = Where::current());
  // Whether two paths lead to one file: the same file on the disk (a link to
  // it counts), or for a file not there the same full name. A path that
  // breaks the rules of a full name leads to none.
  bool sameFile(std::string_view first, std::string_view second);
  // The file that an open number reads, whatever its names are now; none
  // when the disk cannot tell.
  std::optional<FileIdentity> identityOf(int number, const Where& where = Where::current());
  bool atEnd(int number, const Where& where = Where::current());
  // The next line, into a text that the caller keeps, so that reading a
  // long file takes no new text per line.
  void readLineInto(int number, Text& line, const Where& where = Where::current());
  // atEnd, then readLine when the file is not at its end: false at the end.
  // The line is a view into the read buffer when it lies whole in it, and
  // is gathered into spill otherwise; it is valid until the next read of
  // the number. One call per line for a reader of a long file.
  bool readLineView(int number, std::string_view& line, Text& spill,
                    const Where& where = Where::current());
  // The bytes of an input file that lie in its buffer and have not been
  // read, as they are in the file (line ends, NUL and byte 26 included);
  // empty when the buffer is used up or the data has ended. Reads nothing
  // from the disk. For a reader that takes whole lines from the buffer
  // itself, then skipBytes past them.
  std::string_view unreadBytes(int number, const Where& where = Where::current());
  // Takes count of the unread bytes (at most their number) as read.
  void skipBytes(int number, std::size_t count, const Where& where = Where::current());
  // From now on a line of the input file longer than a text can hold is
  // cut to its first maxTextLength characters (the rest up to its end is
  // read and dropped) instead of failing with "Out of string space".
  void cutLongLines(int number, const Where& where = Where::current());
  // From now on a byte 26 of the input file ends its data only when nothing
  // but bytes 26, 13 and 10 follow it to the end of the file (the end mark
  // that DOS programs leave); one with any other byte after it is a
  // character of its line.
  void endMarkOnlyAtTheEnd(int number, const Where& where = Where::current());
  // From now on (before anything is read) the input file is compressed,
  // and its lines are those of the data it holds (the compression must be
  // one that is read). Damaged data ends the run with "Device I/O error",
  // as a data error of the disk does, unless the file tells its damage.
  void readThrough(int number, const Compression& compression,
                   const Where& where = Where::current());
  // From now on damaged compressed data ends the file's data instead of
  // the run, and damageOf tells what was wrong (empty while it is whole).
  void tellDamage(int number, const Where& where = Where::current());
  const std::string& damageOf(int number, const Where& where = Where::current());
  // From now on (before anything is read) the input file is read in small
  // views, and what is read of its data is kept, up to keepLimit bytes, for
  // readAgainFromStart.
  void keepWhatIsRead(int number, std::size_t keepLimit, const Where& where = Where::current());
  // The input file is read again from its start, and its buffers are given
  // back until then. When the data read since keepWhatIsRead was kept, it
  // is read again from memory and the disk (and decompressor) goes on from
  // where it stopped, so that no byte is read from the file twice; else the
  // file is read again from the disk. True when it was kept.
  bool readAgainFromStart(int number, const Where& where = Where::current());
  // What the line read last from the number met: it was cut; it held a
  // byte 26 read as a character; it reached the end of the file without a
  // line end (nor a byte 26 after it).
  bool lineWasCut(int number, const Where& where = Where::current());
  bool lineHeldEndMark(int number, const Where& where = Where::current());
  bool lineHadNoEnd(int number, const Where& where = Where::current());
  void writeLine(int number, std::string_view text, const Where& where = Where::current());
  // The bytes as they are, with no line end (a record that closes a file).
  void writeBytes(int number, std::string_view bytes, const Where& where = Where::current());
  void closeFile(int number, const Where& where = Where::current());
  // Closes every open file, lowest number first. A file whose closing fails
  // is given up before the failure is raised, so calling again goes on with
  // the files that are left.
  void closeAllFiles(const Where& where = Where::current());
  // The end of a failed run: replacements still open are dropped, so that
  // their old files stay; the other files are closed as by closeAllFiles.
  void closeAllAfterFailure(const Where& where = Where::current());

 private:
  OpenFile& fileFor(int number, const Where& where);
  void openWithSubject(std::string_view path, int number, FileMode mode, int configLine,
                       bool createMissing, const Where& where, DiskStatus* refusal = nullptr);
  // With refusal given, a refusal of the input's opening that shows the
  // entry is no readable file is put there instead of ending the run.
  void openNamed(std::string_view path, int number, FileMode mode, bool createMissing,
                 const Where& where, DiskStatus* refusal = nullptr);
  // The steps of an opening: the full name, the number and for an output
  // no other open file of that name; the disk's handle (for an input
  // created empty first when asked and missing); the lock of an output
  // written in place.
  Text checkOpening(std::string_view path, int number, FileMode mode, const Where& where);
  OutputFile openOnDisk(std::string_view fullName, FileMode mode, bool createMissing,
                        const Where& where, DiskStatus* refusal);
  void lockInPlace(const OutputFile& opened, FileMode mode, const Where& where);
  FailureSubject subjectOf(std::string_view pathAsWritten, int configLine,
                           std::string_view fullName, int hostError);
  [[noreturn]] void failFile(const FileNames& names, DiskStatus refusal, DiskStep step,
                             const Where& where);
  bool fillBuffer(OpenFile& file, const Where& where);
  // Looks one byte ahead: true at the end of the data (no byte, or byte 26).
  bool meetsEnd(OpenFile& file, const Where& where);
  // Whether the byte 26 at the position ends the data; when it does not,
  // the position is at it again. Time in proportion to the bytes read.
  bool isEndMark(OpenFile& file, const Where& where);
  void gatherLine(OpenFile& file, Text& line, const Where& where);
  void writeOut(int number, OpenFile& file, const Where& where);
  void giveUp(int number);

  FileSystem& disk_;
  const std::size_t readViewSize_;
  std::string openingFullName_;    // of the file being opened, once known
  bool createdByOpening_ = false;  // the last opening made the file
  std::array<std::unique_ptr<OpenFile>, maxFileNumber + 1> files_;
};

}  // namespace quorvex
