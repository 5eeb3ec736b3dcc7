// Line files over a FileSystem: opening files in their modes and handling
// refusals, the 512-byte buffer, line ends, byte 26, truncating an output
// file, and replacement files for outputs.
#include "disk/line_files.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "basic/byte_scan.hpp"
#include "disk/disk_errors.hpp"
#include "disk/full_file_name.hpp"

namespace quorvex {

struct OpenFile {
  FileMode mode = FileMode::input;
  DiskHandle handle = -1;
  FileNames names;
  // Writing stores into the buffer; reading takes up to readViewSize_ bytes
  // at a time from the disk's own buffer, without copying them (readView).
  std::array<char, fileBufferSize> buffer{};
  const char* data = nullptr;  // the bytes being read
  std::size_t count = 0;       // valid bytes (reading) or bytes stored (writing)
  std::size_t position = 0;    // next byte to read (reading)
  bool dataMayRemain = true;
  bool cutPending = false;
  std::int64_t dataOffset = 0;                 // where in the file data begins (reading)
  bool cutsLongLines = false;                  // an over-long line is cut, not a failure
  bool endMarkOnlyAtTheEnd = false;            // a byte 26 with data after it is a character
  bool lineWasCut = false;                     // the line just read was cut
  bool lineHeldEndMark = false;                // it held a byte 26 as a character
  bool lineHadNoEnd = false;                   // it reached the end of the file without a line end
  bool replacement = false;                    // takes the old file's place when closed
  std::unique_ptr<Decompressor> decompressor;  // a compressed file, read through it
  std::size_t viewSize = 0;                    // the most bytes of data read at a time
  bool tellsDamage = false;                    // damaged data ends the file's data, not the run
  std::string damage;                          // what was damaged, once damage is found
  std::int64_t sourceOffset = 0;               // bytes read from the disk (compressed ones)
  // A byte 26 of the data before this offset is a character: a byte other
  // than 26, 13 and 10 follows it, as found by looking ahead from an
  // earlier byte 26 of the same run of end bytes.
  std::int64_t charactersBefore = 0;
  // The end bytes at the end of a view that the look-ahead read past; they
  // are returned again once it has decided. At most one view.
  std::string heldTail;
  // The data read so far, kept for readAgainFromStart while keeping. Each
  // run of NUL bytes is stored as one NUL (reading drops them, and one still
  // distinguishes a byte 26 before it from an end mark), so that a hole in
  // the file costs nothing.
  bool keeping = false;
  std::size_t keepLimit = 0;
  std::string kept;
  std::int64_t keptDataLength = 0;  // the length of the data that kept represents
  bool replaying = false;           // the bytes being read are the kept ones
};

namespace {

constexpr char endOfData = 26;  // one of the line bytes of findLineByte
// The views of a file whose data is kept: little is read past the lines
// wanted, so that little is kept.
constexpr std::size_t keptViewSize = std::size_t{16} * 1024;
// The views of a compressed file's data: they fill a buffer of the
// decompressor's own, beside the disk's blocks of the compressed bytes, so
// they are kept smaller than a plain file's to keep the peak memory down.
constexpr std::size_t inflatedViewSize = std::size_t{256} * 1024;

DiskStep openStep(FileMode mode) {
  return mode == FileMode::input ? DiskStep::openInput : DiskStep::openOutput;
}

bool validNumber(int fileNumber) {
  return fileNumber >= 1 && fileNumber <= maxFileNumber;
}

}  // namespace

FileTable::FileTable(FileSystem& disk, std::size_t readViewSize)
    : disk_(disk), readViewSize_(readViewSize) {}
FileTable::~FileTable() {
  // Files left open by a caller that did not end the run are released, not
  // written out, and replacements dropped: writing belongs to the ends of
  // the run.
  for (int fileNumber = 0; fileNumber <= maxFileNumber; ++fileNumber) {
    if (files_[static_cast<std::size_t>(fileNumber)]) giveUp(fileNumber);
  }
}

int FileTable::freeFileNumber() const {
  for (int n = 1; n <= maxFileNumber; ++n) {
    if (!files_[static_cast<std::size_t>(n)]) return n;
  }
  return maxFileNumber + 1;
}

OpenFile& FileTable::fileFor(int fileNumber, const Where& where) {
  if (!validNumber(fileNumber) || !files_[static_cast<std::size_t>(fileNumber)]) {
    failRun(FailureCode::badFileNameOrNumber, where);
  }
  return *files_[static_cast<std::size_t>(fileNumber)];
}

void FileTable::giveUp(int fileNumber) {
  auto& slot = files_[static_cast<std::size_t>(fileNumber)];
  if (slot->replacement) {
    disk_.discardOutput(slot->handle);
  } else {
    disk_.close(slot->handle);
  }
  slot.reset();
}

FailureSubject FileTable::subjectOf(std::string_view pathAsWritten, int configLine,
                                    std::string_view fullName, int hostError) {
  FailureSubject subject;
  subject.pathAsWritten = std::string(pathAsWritten);
  subject.configLine = configLine;
  if (!fullName.empty()) subject.hostPath = disk_.hostPath(fullName);
  subject.hostError = hostError;
  return subject;
}

void FileTable::failFile(const FileNames& names, DiskStatus refusal, DiskStep step,
                         const Where& where) {
  throw RunFailure(
      failureOf(refusal.error, step), placeOf(where),
      subjectOf(names.pathAsWritten, names.configLine, names.fullName, refusal.hostError));
}

void FileTable::openLineFile(const ConfiguredPath& path, int fileNumber, FileMode mode,
                             const Where& where) {
  openWithSubject(path.path, fileNumber, mode, path.configLine, false, where);
}

bool FileTable::openInputCreating(std::string_view path, int fileNumber, const Where& where) {
  openWithSubject(path, fileNumber, FileMode::input, 0, true, where);
  return createdByOpening_;
}

Text FileTable::fullNameOf(const ConfiguredPath& path, const Where& where) {
  try {
    return fullFileName(path.path, disk_, where);
  } catch (RunFailure& failure) {
    failure.subject() = subjectOf(path.path, path.configLine, "", failure.subject().hostError);
    throw;
  }
}

FailureSubject FileTable::subjectOfPath(const ConfiguredPath& path, const Where& where) {
  return subjectOf(path.path, path.configLine, fullNameOf(path, where), 0);
}

bool FileTable::hasEntry(const ConfiguredPath& path) {
  Text fullName;
  try {
    fullName = fullFileName(path.path, disk_, Where::current());
  } catch (const RunFailure&) {
    return false;
  }
  return disk_.hasEntry(fullName);
}

std::vector<std::string> FileTable::entriesOf(std::string_view directoryFullName) {
  return disk_.entriesOf(directoryFullName);
}

DiskStatus FileTable::openInputIfReadable(const ConfiguredPath& path, int fileNumber,
                                          const Where& where) {
  DiskStatus refusal;
  openWithSubject(path.path, fileNumber, FileMode::input, path.configLine, false, where, &refusal);
  return refusal;
}

std::optional<FileIdentity> FileTable::identityOf(int fileNumber, const Where& where) {
  return disk_.identityOf(fileFor(fileNumber, where).handle);
}

std::optional<FileTable::ComparedFile> FileTable::fileToCompare(std::string_view path) {
  Text fullName;
  try {
    fullName = fullFileName(path, disk_);
  } catch (const RunFailure&) {
    return std::nullopt;
  }
  if (namesNullDevice(fullName)) return std::nullopt;
  return ComparedFile{.nameKey = comparableName(fullName), .identity = disk_.identity(fullName)};
}

bool FileTable::sameFile(const std::optional<ComparedFile>& first,
                         const std::optional<ComparedFile>& second) {
  if (!first || !second) return false;
  if (first->identity && second->identity) return *first->identity == *second->identity;
  return first->nameKey == second->nameKey;
}

bool FileTable::sameFile(std::string_view first, std::string_view second) {
  return sameFile(fileToCompare(first), fileToCompare(second));
}

void FileTable::openWithSubject(std::string_view path, int fileNumber, FileMode mode,
                                int configLine, bool createMissing, const Where& where,
                                DiskStatus* refusal) {
  openingFullName_.clear();
  try {
    openNamed(path, fileNumber, mode, createMissing, where, refusal);
  } catch (RunFailure& failure) {
    // Every failure of an opening concerns the file being opened.
    const int hostError = failure.subject().hostError;
    failure.subject() = subjectOf(path, configLine, openingFullName_, hostError);
    throw;
  }
  if (refusal != nullptr && !refusal->ok()) return;
  FileNames& names = files_[static_cast<std::size_t>(fileNumber)]->names;
  names.pathAsWritten = std::string(path);
  names.configLine = configLine;
}

Text FileTable::checkOpening(std::string_view path, int fileNumber, FileMode mode,
                             const Where& where) {
  Text fullName = fullFileName(path, disk_, where);
  openingFullName_ = fullName;
  if (!validNumber(fileNumber)) failRun(FailureCode::badFileNameOrNumber, where);
  if (files_[static_cast<std::size_t>(fileNumber)]) failRun(FailureCode::fileAlreadyOpen, where);
  if (mode == FileMode::output) {
    const Text compared = comparableName(fullName);
    for (const auto& file : files_) {
      if (file && comparableName(file->names.fullName) == compared) {
        failRun(FailureCode::fileAlreadyOpen, where);
      }
    }
  }
  return fullName;
}

OutputFile FileTable::openOnDisk(std::string_view fullName, FileMode mode, bool createMissing,
                                 const Where& where, DiskStatus* refusal) {
  if (mode == FileMode::output) {
    const DiskResult<OutputFile> output = disk_.openOutput(fullName);
    if (!output.ok()) failDisk(output.status(), DiskStep::openOutput, where);
    return output.value;
  }
  DiskResult<DiskHandle> opened = disk_.openExisting(fullName, DiskAccess::read);
  if (opened.error == DiskError::fileNotFound && createMissing) {
    if (DiskStatus created = disk_.create(fullName); !created.ok()) {
      failDisk(created, DiskStep::createMissing, where);
    }
    createdByOpening_ = true;
    opened = disk_.openExisting(fullName, DiskAccess::read);
  }
  if (!opened.ok() && refusal != nullptr) {
    switch (opened.error) {
      case DiskError::fileNotFound:
      case DiskError::pathNotFound:
      case DiskError::accessDenied:
      case DiskError::unknownUnit:
        *refusal = opened.status();
        return OutputFile{};
      default:
        break;
    }
  }
  if (!opened.ok()) failDisk(opened.status(), DiskStep::openInput, where);
  return OutputFile{opened.value, false};
}

void FileTable::lockInPlace(const OutputFile& opened, FileMode mode, const Where& where) {
  // A replacement is nobody else's file yet: only an output written in
  // place is locked against other writers.
  if (mode != FileMode::output || opened.replacement) return;
  if (DiskStatus locked = disk_.lock(opened.handle); !locked.ok()) {
    disk_.close(opened.handle);
    failDisk(locked, openStep(mode), where);
  }
}

void FileTable::openNamed(std::string_view path, int fileNumber, FileMode mode, bool createMissing,
                          const Where& where, DiskStatus* refusal) {
  createdByOpening_ = false;
  Text fullName = checkOpening(path, fileNumber, mode, where);
  const OutputFile opened = openOnDisk(fullName, mode, createMissing, where, refusal);
  if (refusal != nullptr && !refusal->ok()) return;
  lockInPlace(opened, mode, where);
  std::unique_ptr<OpenFile> file;
  try {
    file = std::make_unique<OpenFile>();
  } catch (const std::bad_alloc&) {
    disk_.close(opened.handle);
    failRun(FailureCode::outOfMemory, where);
  }
  file->mode = mode;
  file->handle = opened.handle;
  file->names.fullName = std::move(fullName);
  file->cutPending = mode == FileMode::output && !opened.replacement;
  file->replacement = opened.replacement;
  file->viewSize = readViewSize_;
  files_[static_cast<std::size_t>(fileNumber)] = std::move(file);
}

namespace {

void keepView(OpenFile& file) {
  std::string& kept = file.kept;
  const char* next = file.data;
  const char* const end = file.data + file.count;
  while (next != end && kept.size() <= file.keepLimit) {
    // The bytes up to the next NUL as they are, then its run as one NUL.
    const auto* nul =
        static_cast<const char*>(std::memchr(next, 0, static_cast<std::size_t>(end - next)));
    const char* const stop = nul != nullptr ? nul : end;
    kept.append(next, stop);
    if (stop == end) break;
    if (kept.empty() || kept.back() != 0) kept.push_back(0);
    next = findNonNul(stop, end);
  }
  file.keptDataLength += static_cast<std::int64_t>(file.count);
  if (kept.size() > file.keepLimit) {
    file.keeping = false;
    kept = std::string();
  }
}

}  // namespace

bool FileTable::fillBuffer(OpenFile& file, const Where& where) {
  if (file.replaying) {
    // Read again from memory: the data continues where the kept bytes end.
    file.replaying = false;
    file.dataOffset = file.keptDataLength;
    file.kept = std::string();
  } else {
    file.dataOffset += static_cast<std::int64_t>(file.count);
  }
  file.position = 0;
  file.count = 0;
  if (!file.dataMayRemain) return false;
  auto readFromDisk = [&] {
    DiskResult<std::string_view> view = disk_.readView(file.handle, file.viewSize);
    if (view.ok()) file.sourceOffset += static_cast<std::int64_t>(view.value.size());
    return view;
  };
  DiskResult<std::string_view> read;
  if (file.decompressor) {
    read = file.decompressor->next(readFromDisk, file.viewSize);
    if (read.error == DiskError::damagedData) {
      const std::string damage = "damaged gzip data: " + file.decompressor->damage();
      if (file.tellsDamage) {
        file.damage = damage;
        file.dataMayRemain = false;
        return false;
      }
      FailureSubject subject =
          subjectOf(file.names.pathAsWritten, file.names.configLine, file.names.fullName, 0);
      subject.reason = damage;
      throw RunFailure(failureOf(read.error, DiskStep::transfer), placeOf(where),
                       std::move(subject));
    }
  } else {
    read = readFromDisk();
  }
  if (!read.ok()) failFile(file.names, read.status(), DiskStep::transfer, where);
  file.data = read.value.data();
  file.count = read.value.size();
  if (file.keeping) keepView(file);
  if (file.count == 0) file.dataMayRemain = false;
  return file.count != 0;
}

bool FileTable::meetsEnd(OpenFile& file, const Where& where) {
  if (!file.dataMayRemain) return true;
  if (file.position == file.count && !fillBuffer(file, where)) return true;
  if (file.data[file.position] == endOfData && isEndMark(file, where)) {
    file.dataMayRemain = false;
    return true;
  }
  return false;
}

bool FileTable::isEndMark(OpenFile& file, const Where& where) {
  if (!file.endMarkOnlyAtTheEnd) return true;
  const std::int64_t markAt = file.dataOffset + static_cast<std::int64_t>(file.position);
  // One look-ahead decides every byte 26 of a run of end bytes, so that the
  // run is read past once, not once for each of them.
  if (markAt < file.charactersBefore) return false;
  auto isEndByte = [](char c) { return c == endOfData || c == 13 || c == 10; };
  auto firstOtherByte = [&](std::size_t from) {
    while (from < file.count && isEndByte(file.data[from])) ++from;
    return from;
  };
  std::size_t at = firstOtherByte(file.position + 1);
  if (at == file.count) {
    // Only end bytes to the end of the view, so the following views decide.
    // Afterwards they are read again from where this view ended, since the
    // disk or the decompressor is moved back there; meanwhile the end bytes
    // of this view are held.
    file.heldTail.assign(file.data + file.position, file.count - file.position);
    const std::int64_t resumeAt =
        file.sourceOffset -
        static_cast<std::int64_t>(file.decompressor ? file.decompressor->keep() : std::size_t{0});
    do {
      file.position = file.count;
      if (!fillBuffer(file, where)) return true;  // end bytes up to the end of the file
      at = firstOtherByte(0);
    } while (at == file.count);
    file.charactersBefore = file.dataOffset + static_cast<std::int64_t>(at);
    if (DiskResult<std::int64_t> moved = disk_.seek(file.handle, resumeAt); !moved.ok()) {
      failFile(file.names, moved.status(), DiskStep::transfer, where);
    }
    if (file.decompressor) file.decompressor->returnToKept();
    file.sourceOffset = resumeAt;
    file.data = file.heldTail.data();
    file.count = file.heldTail.size();
    file.position = 0;
    file.dataOffset = markAt;
    file.dataMayRemain = true;
    return false;
  }
  // Another byte follows in this view: the byte 26 is a character.
  file.charactersBefore = file.dataOffset + static_cast<std::int64_t>(at);
  return false;
}

bool FileTable::atEnd(int fileNumber, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  return meetsEnd(file, where);
}

void FileTable::readLineInto(int fileNumber, Text& line, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::inputPastEndOfFile, where);
  line.clear();
  file.lineWasCut = file.lineHeldEndMark = file.lineHadNoEnd = false;
  if (meetsEnd(file, where)) failRun(FailureCode::inputPastEndOfFile, where);
  gatherLine(file, line, where);
}

bool FileTable::readLineView(int fileNumber, std::string_view& line, Text& spill,
                             const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  file.lineWasCut = file.lineHeldEndMark = file.lineHadNoEnd = false;
  if (meetsEnd(file, where)) return false;
  // The common line: plain bytes, then an LF, or a CR that is not the
  // buffer's last byte. The byte after the CR is in the buffer: an LF there
  // is consumed.
  const char* const start = file.data + file.position;
  const char* const end = file.data + file.count;
  const char* const stop = findLineByte(start, end);
  const auto length = static_cast<std::size_t>(stop - start);
  if (stop != end && length <= static_cast<std::size_t>(maxTextLength) &&
      (*stop == 10 || (*stop == 13 && stop + 1 != end))) {
    line = std::string_view(start, length);
    file.position = static_cast<std::size_t>(stop + 1 - file.data);
    if (*stop == 13 && file.data[file.position] == 10) ++file.position;
    return true;
  }
  spill.clear();
  gatherLine(file, spill, where);
  line = spill;
  return true;
}

std::string_view FileTable::unreadBytes(int fileNumber, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  if (!file.dataMayRemain) return {};
  return std::string_view(file.data + file.position, file.count - file.position);
}

void FileTable::skipBytes(int fileNumber, std::size_t count, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  file.position += std::min(count, file.count - file.position);
  file.lineWasCut = file.lineHeldEndMark = file.lineHadNoEnd = false;
}

void FileTable::cutLongLines(int fileNumber, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  file.cutsLongLines = true;
}

void FileTable::readThrough(int fileNumber, const Compression& compression, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input || compression.decompressor == nullptr) {
    failRun(FailureCode::badFileMode, where);
  }
  if (!file.decompressor) {
    file.decompressor = compression.decompressor(std::min(readViewSize_, inflatedViewSize));
  }
}

void FileTable::tellDamage(int fileNumber, const Where& where) {
  fileFor(fileNumber, where).tellsDamage = true;
}

const std::string& FileTable::damageOf(int fileNumber, const Where& where) {
  return fileFor(fileNumber, where).damage;
}

void FileTable::keepWhatIsRead(int fileNumber, std::size_t keepLimit, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  file.viewSize = std::min(readViewSize_, keptViewSize);
  file.keeping = true;
  file.keepLimit = keepLimit;
}

bool FileTable::readAgainFromStart(int fileNumber, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  // Kept data that holds a byte 26 is not replayed, since the look-ahead
  // past that byte reads the file itself; the file is then read again from
  // its start.
  const bool kept = file.keeping && file.kept.find(endOfData) == std::string::npos;
  file.keeping = false;
  file.viewSize = readViewSize_;
  // The disk resumes after the bytes it returned (a decompressor hands back
  // those it did not use); the seek also lets the disk drop its buffers.
  std::int64_t seekTo = 0;
  if (kept) {
    seekTo = file.sourceOffset;
    if (file.decompressor) seekTo -= static_cast<std::int64_t>(file.decompressor->putAside());
  } else {
    file.kept = std::string();
    if (file.decompressor) file.decompressor->restart();
  }
  if (DiskResult<std::int64_t> moved = disk_.seek(file.handle, seekTo); !moved.ok()) {
    failFile(file.names, moved.status(), DiskStep::transfer, where);
  }
  file.sourceOffset = seekTo;
  file.charactersBefore = 0;
  file.heldTail = std::string();
  file.dataOffset = 0;
  file.position = 0;
  file.data = file.kept.data();
  file.count = file.kept.size();
  file.replaying = kept;
  file.dataMayRemain = true;
  file.damage.clear();
  return kept;
}

void FileTable::endMarkOnlyAtTheEnd(int fileNumber, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode != FileMode::input) failRun(FailureCode::badFileMode, where);
  file.endMarkOnlyAtTheEnd = true;
}

bool FileTable::lineWasCut(int fileNumber, const Where& where) {
  return fileFor(fileNumber, where).lineWasCut;
}

bool FileTable::lineHeldEndMark(int fileNumber, const Where& where) {
  return fileFor(fileNumber, where).lineHeldEndMark;
}

bool FileTable::lineHadNoEnd(int fileNumber, const Where& where) {
  return fileFor(fileNumber, where).lineHadNoEnd;
}

// Reads the line from the next byte on; the file is not at its end. An LF,
// a CR or a CR LF pair ends the line.
void FileTable::gatherLine(OpenFile& file, Text& line, const Where& where) {
  file.lineWasCut = file.lineHeldEndMark = file.lineHadNoEnd = false;
  const auto limit = static_cast<std::size_t>(maxTextLength);
  for (;;) {
    if (file.position == file.count && !fillBuffer(file, where)) {
      file.lineHadNoEnd = true;
      return;
    }
    const char* start = file.data + file.position;
    const char* end = file.data + file.count;
    const char* stop = findLineByte(start, end);
    if (stop != start) {
      std::size_t length = static_cast<std::size_t>(stop - start);
      if (line.size() + length > limit) {
        if (!file.cutsLongLines) failRun(FailureCode::outOfStringSpace, where);
        // The rest of a long line is read up to its end and dropped.
        length = limit - line.size();
        file.lineWasCut = true;
      }
      line.append(start, length);
    }
    file.position = static_cast<std::size_t>(stop - file.data);
    if (stop == end) continue;
    const char byte = *stop;
    if (byte == endOfData) {
      if (isEndMark(file, where)) {
        file.dataMayRemain = false;
        return;
      }
      // A character of the line like any other control byte.
      file.lineHeldEndMark = true;
      if (line.size() < limit) {
        line.push_back(endOfData);
      } else {
        if (!file.cutsLongLines) failRun(FailureCode::outOfStringSpace, where);
        file.lineWasCut = true;
      }
      ++file.position;
      continue;
    }
    ++file.position;
    if (byte == 0) {
      // A run of NUL bytes (a file that ends in zeros after a crash) is
      // dropped at once, not a line step per byte.
      file.position = static_cast<std::size_t>(
          findNonNul(file.data + file.position, file.data + file.count) - file.data);
      continue;
    }
    // A line-ending CR: an LF right after it belongs to the line end.
    if (byte == 13 && !meetsEnd(file, where) && file.data[file.position] == 10) ++file.position;
    return;
  }
}

void FileTable::writeOut(int fileNumber, OpenFile& file, const Where& where) {
  if (file.cutPending) {
    file.cutPending = false;
    if (DiskStatus cut = disk_.truncate(file.handle, 0); !cut.ok()) {
      const FileNames named = file.names;
      giveUp(fileNumber);
      failFile(named, cut, DiskStep::transfer, where);
    }
  }
  if (file.count == 0) return;
  const std::size_t asked = file.count;
  file.count = 0;
  DiskResult<std::size_t> written = disk_.write(file.handle, file.buffer.data(), asked);
  if (!written.ok() || written.value < asked) {
    // The bytes that did not fit are lost either way; giving the file up
    // keeps the end of the run from writing it out again.
    const FileNames named = file.names;
    giveUp(fileNumber);
    // A short count is the disk running out of room.
    failFile(named,
             written.ok() ? DiskStatus(DiskError::noRoom, written.hostError) : written.status(),
             DiskStep::transfer, where);
  }
}

void FileTable::writeLine(int fileNumber, std::string_view text, const Where& where) {
  writeBytes(fileNumber, text, where);
  writeBytes(fileNumber, "\r\n", where);
}

void FileTable::writeBytes(int fileNumber, std::string_view bytes, const Where& where) {
  OpenFile& file = fileFor(fileNumber, where);
  if (file.mode == FileMode::input) failRun(FailureCode::badFileMode, where);
  const char* next = bytes.data();
  std::size_t size = bytes.size();
  while (size != 0) {
    if (file.count == fileBufferSize) writeOut(fileNumber, file, where);
    const std::size_t part = std::min(size, fileBufferSize - file.count);
    std::memcpy(file.buffer.data() + file.count, next, part);
    file.count += part;
    next += part;
    size -= part;
  }
}

void FileTable::closeFile(int fileNumber, const Where& where) {
  if (!validNumber(fileNumber) || !files_[static_cast<std::size_t>(fileNumber)]) return;
  OpenFile& file = *files_[static_cast<std::size_t>(fileNumber)];
  if (file.mode != FileMode::input) writeOut(fileNumber, file, where);
  const DiskHandle handle = file.handle;
  const FileNames named = file.names;
  const bool replacement = file.replacement;
  files_[static_cast<std::size_t>(fileNumber)].reset();
  const DiskStatus closed = replacement ? disk_.commitOutput(handle) : disk_.close(handle);
  if (!closed.ok()) failFile(named, closed, DiskStep::transfer, where);
}

void FileTable::closeAllFiles(const Where& where) {
  for (int fileNumber = 1; fileNumber <= maxFileNumber; ++fileNumber) closeFile(fileNumber, where);
}

void FileTable::closeAllAfterFailure(const Where& where) {
  for (int fileNumber = 1; fileNumber <= maxFileNumber; ++fileNumber) {
    const auto& file = files_[static_cast<std::size_t>(fileNumber)];
    if (file && file->replacement) {
      giveUp(fileNumber);
    } else {
      closeFile(fileNumber, where);
    }
  }
}

}  // namespace quorvex
