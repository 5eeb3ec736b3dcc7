// The FileSystem on Linux: drive C: is the host's root, its current
// directory the working directory; parts are found case-insensitively.
#pragma once

#include "text/file_system.hpp"

namespace quorvex {

class HostFileSystem final : public FileSystem {
 public:
  std::string currentDirectory() override;
  DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) override;
  DiskResult<DiskHandle> create(std::string_view fullName) override;
  DiskResult<std::size_t> read(DiskHandle handle, char* buffer, std::size_t size) override;
  DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) override;
  DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) override;
  DiskResult<std::int64_t> size(DiskHandle handle) override;
  DiskError truncate(DiskHandle handle, std::int64_t position) override;
  DiskError lock(DiskHandle handle) override;
  DiskError close(DiskHandle handle) override;
};

}  // namespace quorvex
