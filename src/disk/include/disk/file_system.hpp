// The narrow interface between the line files and the disk they live on.
// The line-file rules (buffering, line ends, byte 26, cutting long lines,
// the full file name) are written once against this interface.
// HostFileSystem implements it on Linux; MemoryFileSystem keeps files in
// memory for the tests of those rules. An output is written either to a
// replacement, which is a new file that takes the old one's place only when
// it is committed, or in place where no replacement can be made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {

// Why the disk refused an operation, in the categories that select the
// failure messages (disk_errors.hpp maps host errors onto these, and these
// onto the messages).
enum class DiskError : std::uint8_t {
  none,
  fileNotFound,      // the last part of the path does not exist
  pathNotFound,      // a directory of the path does not exist
  accessDenied,      // read-only file, a directory, no permission
  sharingViolation,  // another process holds the file's lock
  tooManyOpenFiles,  // no file handle left
  noRoom,            // no room on the disk or in the directory
  writeProtected,    // the file system is mounted read-only
  unknownUnit,       // the device is missing, or cannot be used as a file
  notReady,          // no medium in the drive
  unknownMedia,      // a medium the drive cannot read
  writeFault,        // the device reports a failed write
  ioError,           // any other failure of the device
  noMemory,          // the host has no memory left for the call
  damagedData,       // the file's data cannot be read as what it must be (a damaged gzip copy)
  other,             // any other refusal
};

enum class DiskAccess : std::uint8_t { read, write };

using DiskHandle = int;

// The outcome of an operation: a refusal (or none) and the host's errno
// behind it, whose message the diagnostics on standard error show ("No such
// file or directory"). The errno is 0 when there is no refusal or the
// refusal did not come from the host.
struct DiskStatus {
  DiskError error = DiskError::none;
  int hostError = 0;

  DiskStatus() = default;
  DiskStatus(DiskError cause, int host = 0) : error(cause), hostError(host) {}  // NOLINT: implicit
  bool ok() const { return error == DiskError::none; }
  friend bool operator==(const DiskStatus& status, DiskError cause) {
    return status.error == cause;
  }
};

// An output opened for writing from its start. A replacement is a new file:
// readers see the old one until commitOutput puts the new one in its place.
// Otherwise the existing file itself is written (a device, a FIFO, a file
// with other names, a file in a directory that refuses new files), and the
// caller locks and truncates it.
struct OutputFile {
  DiskHandle handle = -1;
  bool replacement = false;
};

// Two names lead to the same file when their identities are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

template <typename Value>
struct DiskResult {
  Value value{};
  DiskError error = DiskError::none;
  int hostError = 0;  // as in DiskStatus
  bool ok() const { return error == DiskError::none; }
  DiskStatus status() const { return {error, hostError}; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The current directory of drive C:, parts separated by "\", without the
  // drive and without a leading separator ("" for the root); none when the
  // system cannot report it.
  virtual std::optional<std::string> currentDirectory() = 0;

  // Whether the full name names an existing entry (a file, a directory, a
  // link, a device), each part looked up as openExisting looks it up.
  virtual bool hasEntry(std::string_view fullName) = 0;
  // The names of a directory's entries, spelled as they are on disk (a
  // log's rotated copies are looked for among them), in no particular
  // order; empty when the directory cannot be listed.
  virtual std::vector<std::string> entriesOf(std::string_view directoryFullName) = 0;

  // fullName is a full file name such as "C:\BBS\BULLETIN.1", spelled as the
  // path was written (after shaping); "\" and "/" both separate its parts.
  virtual DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) = 0;
  // Creates an empty file and leaves it closed; an existing file stays as it is.
  virtual DiskStatus create(std::string_view fullName) = 0;
  // Opens an output, creating it when missing. A file that counts as
  // read-only, or a directory, is refused with accessDenied.
  virtual DiskResult<OutputFile> openOutput(std::string_view fullName) = 0;
  // Puts a replacement in place of the file it replaces, after syncing its
  // data to disk. The handle is closed afterwards; on an error the old file
  // stays.
  virtual DiskStatus commitOutput(DiskHandle handle) = 0;
  // Drops a replacement, leaving the old file as it was; the handle is
  // closed.
  virtual void discardOutput(DiskHandle handle) = 0;
  // Returns the identity of the file that a full name leads to, following links;
  // none when nothing is there or the name cannot be looked up.
  virtual std::optional<FileIdentity> identity(std::string_view fullName) = 0;
  // Returns the identity of the file that an open handle reads, whatever
  // its names are now; none when the system cannot identify it.
  virtual std::optional<FileIdentity> identityOf(DiskHandle) { return std::nullopt; }
  // Reads up to size bytes without copying them: a view into the file
  // system's own buffer, valid until the next call for the handle. An empty
  // view without an error is the end of the file.
  virtual DiskResult<std::string_view> readView(DiskHandle handle, std::size_t size) = 0;
  // Writes at the current position. A short count without an error means
  // the disk is full (hostError may still hold the host's reason).
  virtual DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) = 0;
  virtual DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) = 0;
  // Truncates the file at the position (a no-op for devices).
  virtual DiskStatus truncate(DiskHandle handle, std::int64_t position) = 0;
  // Takes the exclusive lock of a writer without waiting.
  virtual DiskStatus lock(DiskHandle handle) = 0;
  // Closes the handle; it is closed afterwards even when an error is
  // reported. Closing a replacement discards it.
  virtual DiskStatus close(DiskHandle handle) = 0;

  // The host path that a full name stands for, for the diagnostics:
  // "C:\BBS\MAIL.LOG" becomes "/BBS/MAIL.LOG" unless the file system knows
  // better (the spelling found on disk).
  virtual std::string hostPath(std::string_view fullName);
};

}  // namespace quorvex
