// The file system of a dry run. It is layered over another file system,
// reads existing files through it, and keeps every file the run creates
// (outputs, a configuration created empty) in memory, so that the disk
// below stays exactly as it was: no entry is created, written, renamed or
// locked. An output in a missing directory fails as it would on the disk.
// After the run, what it wrote can be read back from here.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk/file_system.hpp"

namespace quorvex {

class DryRunFileSystem final : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& disk) : disk_(disk) {}
  ~DryRunFileSystem() override;
  DryRunFileSystem(const DryRunFileSystem&) = delete;
  DryRunFileSystem& operator=(const DryRunFileSystem&) = delete;

  // The bytes of the first output committed under this full name (compared
  // as full names are, ignoring case); nullopt when no output of that name
  // was committed. It returns the first one so that, when two outputs name
  // the same file, each can still be identified by its place in the run.
  std::optional<std::string_view> committedOutput(std::string_view fullName) const;

  std::optional<std::string> currentDirectory() override { return disk_.currentDirectory(); }
  bool hasEntry(std::string_view fullName) override;
  std::vector<std::string> entriesOf(std::string_view directoryFullName) override;
  DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) override;
  DiskStatus create(std::string_view fullName) override;
  DiskResult<OutputFile> openOutput(std::string_view fullName) override;
  DiskStatus commitOutput(DiskHandle handle) override;
  void discardOutput(DiskHandle handle) override;
  std::optional<FileIdentity> identity(std::string_view fullName) override;
  std::optional<FileIdentity> identityOf(DiskHandle handle) override;
  DiskResult<std::string_view> readView(DiskHandle handle, std::size_t size) override;
  DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) override;
  DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) override;
  DiskStatus truncate(DiskHandle handle, std::int64_t position) override;
  DiskStatus lock(DiskHandle handle) override;
  DiskStatus close(DiskHandle handle) override;
  std::string hostPath(std::string_view fullName) override { return disk_.hostPath(fullName); }

 private:
  struct MemoryFile {
    std::string key;  // the full name in its comparable form
    std::string bytes;
  };
  // A handle of this file system: either a read-only file of the disk
  // below, or a file in memory.
  struct Handle {
    DiskHandle below = -1;
    std::shared_ptr<MemoryFile> file;
    bool output = false;  // an output not yet committed
    std::size_t position = 0;
  };

  DiskStatus directoryThere(std::string_view fullName);
  // `below` is the disk's handle, or -1 for a file in memory.
  DiskHandle newHandle(DiskHandle below, std::shared_ptr<MemoryFile> file, bool output);
  Handle* handleOf(DiskHandle handle);

  FileSystem& disk_;
  // The files the run has created, by comparable name; each hides the
  // disk's file of that name from then on.
  std::map<std::string, std::shared_ptr<MemoryFile>> made_;
  // Every committed output, in the order of commit.
  std::vector<std::shared_ptr<MemoryFile>> committed_;
  std::map<DiskHandle, Handle> handles_;
  DiskHandle nextHandle_ = 3;
};

}  // namespace quorvex
