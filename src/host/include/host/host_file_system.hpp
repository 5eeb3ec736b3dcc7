// The FileSystem on Linux. Drive C: is the host's root directory, and its
// current directory is the working directory. Every part of a full name is
// looked up case-insensitively (the exact spelling wins, otherwise the
// first match in byte order); a new file is created in the spelling
// written. The null device is /dev/null. A file that nobody may write
// counts as read-only, even for the superuser.
//
// An output that is a regular file with one name, or that is missing, is
// replaced. It is written to an unnamed file in its directory, or, where
// the file system has no unnamed files, to ".<name>.quorvex-<pid>" (kept
// within the host's limit on name length), which a later run writing into
// that directory removes once that process has gone. The new file takes
// the old one's permission bits, owner and group, is synced to disk and is
// renamed over the old one. A symbolic link is followed to the file it
// names, which is replaced (or created) while the link stays. Other outputs
// are written in place under an exclusive advisory lock.
//
// Input handles read ahead in large page-aligned blocks beneath the line
// layer's reads; for a regular file the reading happens on a thread of its
// own (BlockReader) while the caller scans the previous block.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "disk/file_system.hpp"
#include "host/block_reader.hpp"

namespace quorvex {

class HostFileSystem final : public FileSystem {
 public:
  // With unnamedReplacements false, every replacement uses a named
  // temporary file, as on a file system without unnamed files (this serves
  // the tests of that path). With readerThreads false, every input is read
  // on the caller's thread.
  explicit HostFileSystem(bool unnamedReplacements = true, bool readerThreads = true)
      : unnamedReplacements_(unnamedReplacements), readerThreads_(readerThreads) {}
  ~HostFileSystem() override;
  HostFileSystem(const HostFileSystem&) = delete;
  HostFileSystem& operator=(const HostFileSystem&) = delete;

  // Input handles read ahead this much at a time into a page-aligned block,
  // because the kernel copies into an unaligned buffer more slowly.
  static constexpr std::size_t readAheadSize = std::size_t{1024} * 1024;
  static constexpr std::size_t blockAlignment = 4096;

  std::optional<std::string> currentDirectory() override;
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
  std::string hostPath(std::string_view fullName) override;

 private:
  struct Handle {
    bool regular = false;
    bool readsAhead = false;
    // The block being handed out: its bytes, their count, how many have been
    // handed out, and the file offset after the block. For a regular input
    // file the block comes from its reader; for other files, from `block`.
    const char* blockBytes = nullptr;
    std::size_t blockCount = 0;
    std::size_t blockPosition = 0;
    std::int64_t offsetAfter = 0;
    std::unique_ptr<BlockReader> reader;
    bool readerTried = false;
    AlignedBlock block;
    // For a replacement: the directory it goes into, the name it takes there
    // and its temporary name until then (empty for an unnamed file).
    bool replacement = false;
    int directory = -1;
    std::string targetName;
    std::string temporaryName;
    int unfinishedNumber = -1;  // its entry in the table of unfinished files
  };
  // Closes a handle's descriptors and removes a replacement's temporary
  // name. Returns the errno of a failed close, or 0.
  static int release(DiskHandle handle, Handle& open);
  // Removes the named temporary files that processes which have since ended
  // left in an output's directory, the first time the run writes into it.
  void sweepOnce(int directory);

  bool unnamedReplacements_ = true;
  bool readerThreads_ = true;
  std::map<DiskHandle, Handle> handles_;
  std::set<std::pair<dev_t, ino_t>> swept_;  // the directories swept
};

}  // namespace quorvex
