// A FileSystem held in memory, for tests of the line-file rules and of the
// layers above them. Files are byte strings in a tree of directories on
// drive C:; adding a file creates the directories its name contains. Parts
// of a name are looked up as on the host: the exact spelling wins,
// otherwise the first match in byte order that differs only in the case of
// a to z. The null device (NUL in any directory) is one entry outside the
// tree that keeps nothing.
//
// Faults of a real disk can be set up: read-only files, a lock held by
// another process, a disk that is full after a given number of further
// bytes, a chosen error for the n-th call of an operation, and a change made
// by another process just before an opening. An output is a replacement (a
// pending file put in place when committed) unless its name is marked as
// written in place, as a device or a file with several names is on the
// host. A file's identity is its entry.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/file_system.hpp"

namespace quorvex {

enum class DiskOperation : std::uint8_t {
  openExisting,
  create,
  read,
  write,
  seek,
  truncate,
  lock,
  close,
  commit,
};

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // Adds a file, e.g. addFile("C:\\BBS\\MAIL.LOG", bytes), or replaces the
  // bytes of an existing one. Names given to the set-up calls must be full
  // names on C: (otherwise they throw std::invalid_argument).
  void addFile(const std::string& fullName, std::string bytes);
  void addDirectory(const std::string& fullName);
  // An entry that is listed in its directory but names nothing, as a
  // symbolic link to a missing file does: opening it finds no file.
  void addDanglingLink(const std::string& fullName);
  // Removes a file or a directory with its contents; a missing entry is not
  // an error. Handles open on it must be closed first.
  void removeEntry(const std::string& fullName);
  // Returns the bytes of a file; empty when there is no such file (see hasFile). The
  // null device is not a file.
  std::string fileContents(const std::string& fullName) const;
  bool hasFile(const std::string& fullName) const;
  // Returns the spellings of the entries of a directory, in byte order.
  std::vector<std::string> entryNames(const std::string& directoryFullName) const;
  // Sets the current directory of drive C: ("BBS" or "BBS\\MAIL"), creating
  // it; with nullopt, currentDirectory() reports none.
  void setCurrentDirectory(std::optional<std::string> directory);

  void setReadOnly(const std::string& fullName, bool readOnly = true);
  void setLockedElsewhere(const std::string& fullName, bool locked = true);
  // Outputs of this name are written into the file itself (created empty
  // when missing), locked and truncated as on the host.
  void setWrittenInPlace(const std::string& fullName, bool inPlace = true);
  // The disk accepts this many more bytes; a write beyond them comes back
  // short.
  void setFreeSpace(std::size_t bytes) { freeSpace_ = bytes; }
  // The call of an operation that follows `after` successful ones fails with
  // the error.
  void failOperation(DiskOperation operation, DiskError error, int after = 0);
  void clearFailures() { injected_.clear(); }
  // Called at the start of every openExisting, before the name is looked
  // up, to make the changes another process makes to the disk at that
  // moment.
  using OpenHook = std::function<void(std::string_view fullName, DiskAccess access)>;
  void setOpenHook(OpenHook hook) { openHook_ = std::move(hook); }
  std::size_t openHandleCount() const { return handles_.size(); }
  // Returns the sizes of the writes requested, in order.
  const std::vector<std::size_t>& writeSizes() const { return writeSizes_; }

  std::optional<std::string> currentDirectory() override { return currentDirectory_; }
  bool hasEntry(std::string_view fullName) override;
  std::vector<std::string> entriesOf(std::string_view directoryFullName) override;
  DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) override;
  DiskStatus create(std::string_view fullName) override;
  DiskResult<OutputFile> openOutput(std::string_view fullName) override;
  DiskStatus commitOutput(DiskHandle handle) override;
  void discardOutput(DiskHandle handle) override;
  std::optional<FileIdentity> identity(std::string_view fullName) override;
  DiskResult<std::string_view> readView(DiskHandle handle, std::size_t size) override;
  DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) override;
  DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) override;
  DiskStatus truncate(DiskHandle handle, std::int64_t position) override;
  DiskStatus lock(DiskHandle handle) override;
  DiskStatus close(DiskHandle handle) override;

  struct Entry;

 private:
  struct Handle {
    Entry* file = nullptr;
    DiskAccess access = DiskAccess::read;
    std::size_t position = 0;
    bool locked = false;
    // For a replacement: its pending file, and the directory and name it
    // gets when committed.
    std::shared_ptr<Entry> pending;
    Entry* parent = nullptr;
    std::string name;
  };
  struct Injected {
    DiskOperation operation;
    DiskError error;
    int after;
  };

  DiskError injected(DiskOperation operation);
  Handle* handleOf(DiskHandle handle);

  std::unique_ptr<Entry> root_;
  std::optional<std::string> currentDirectory_ = std::string();
  std::map<DiskHandle, Handle> handles_;
  DiskHandle nextHandle_ = 5;
  std::optional<std::size_t> freeSpace_;
  std::vector<Injected> injected_;
  OpenHook openHook_;
  std::vector<std::size_t> writeSizes_;
};

}  // namespace quorvex
