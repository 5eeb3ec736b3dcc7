// The text-line file layer over a FileSystem.
#include "text/line_files.hpp"

namespace quorvex {

// Keeps the line files in slots indexed by file number and reports failures through failRun with
// the caller's Where. Reading has one path: readLine passes an empty Text to readLineInto, so both
// fail alike.
struct OpenFile {
  FileMode mode = FileMode::input;
  DiskHandle handle = -1;
  std::string fullFileName;
};

FileTable::FileTable(FileSystem& disk) : disk_(disk) {}
FileTable::~FileTable() = default;

// Scans upwards from 1, so the lowest empty slot wins: with 1 and 3 taken the result is 2.
int FileTable::freeFileNumber() const {
  for (int n = 1; n <= maxFileNumber; ++n) {
    if (!files_[static_cast<std::size_t>(n)]) return n;
  }
  // A full table gives one past the largest number, which a caller must not use as an index.
  return maxFileNumber + 1;
}

// Placeholders until the file layer lands.
void FileTable::openLineFile(std::string_view, int, FileMode, const Where& where) {
  failRun(FailureCode::fileNotFound, where);
}
bool FileTable::atEnd(int, const Where&) { return true; }
Text FileTable::readLine(int number, const Where& where) {
  Text line;
  readLineInto(number, line, where);
  return line;
}
void FileTable::readLineInto(int, Text&, const Where& where) {
  failRun(FailureCode::inputPastEndOfFile, where);
}
void FileTable::writeLine(int, std::string_view, const Where&) {}
void FileTable::closeFile(int, const Where&) {}
void FileTable::closeAllFiles(const Where&) {}

}  // namespace quorvex
