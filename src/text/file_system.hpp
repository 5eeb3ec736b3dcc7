// The narrow interface between the text-line files and the disk they live
// on. The line-file rules (buffering, line ends, byte 26, the cut, the append
// position, the full file name) are written once against this interface;
// HostFileSystem puts it on Linux, MemoryFileSystem keeps files in memory for
// the tests of those rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvex {

// Why the disk refused an operation, in the terms the messages are chosen by.
enum class DiskError : std::uint8_t {
  none,
  fileNotFound,       // the last part of the path does not exist
  pathNotFound,       // a directory of the path does not exist
  accessDenied,       // read-only file, a directory, no permission
  sharingViolation,   // another process holds the file's lock
  tooManyOpenFiles,   // no handle left
  noRoomForEntry,     // the directory can take no new entry
  diskFull,           // fewer bytes written than asked
  writeProtected,     // the file system is mounted read-only
  deviceNotReady,
  deviceFault,
  ioError,            // any other failure of the device
  other,
};

enum class DiskAccess : std::uint8_t { read, write, readWrite };

using DiskHandle = int;

template <typename Value>
struct DiskResult {
  Value value{};
  DiskError error = DiskError::none;
  bool ok() const { return error == DiskError::none; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The current directory of drive C:, parts separated by "\", without the
  // drive and without a leading separator ("" for the root).
  virtual std::string currentDirectory() = 0;

  // fullName is a full file name such as "C:\BBS\BULLETIN.1", in the spelling
  // written in the path (after shaping).
  virtual DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) = 0;
  virtual DiskResult<DiskHandle> create(std::string_view fullName) = 0;
  virtual DiskResult<std::size_t> read(DiskHandle handle, char* buffer, std::size_t size) = 0;
  // Writes at the position; a short count without an error means no room.
  virtual DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) = 0;
  virtual DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) = 0;
  virtual DiskResult<std::int64_t> size(DiskHandle handle) = 0;
  // Cuts the file at the position (a no-op for devices).
  virtual DiskError truncate(DiskHandle handle, std::int64_t position) = 0;
  // Takes the exclusive lock of a writer without waiting.
  virtual DiskError lock(DiskHandle handle) = 0;
  virtual DiskError close(DiskHandle handle) = 0;
};

}  // namespace quorvex
