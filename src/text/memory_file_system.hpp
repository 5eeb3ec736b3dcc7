// A FileSystem held in memory, for tests of the line-file rules and of the
// parts above them: files are byte strings under their full names.
#pragma once

#include <map>
#include <string>

#include "text/file_system.hpp"

namespace quorvex {

class MemoryFileSystem final : public FileSystem {
 public:
  // Puts a file in place, e.g. addFile("C:\\BBS\\MAIL.LOG", bytes).
  void addFile(const std::string& fullName, std::string bytes);
  // The bytes of a file; empty when there is none (see hasFile).
  std::string fileContents(const std::string& fullName) const;
  bool hasFile(const std::string& fullName) const;
  void setCurrentDirectory(std::string directory) { currentDirectory_ = std::move(directory); }

  std::string currentDirectory() override { return currentDirectory_; }
  DiskResult<DiskHandle> openExisting(std::string_view fullName, DiskAccess access) override;
  DiskResult<DiskHandle> create(std::string_view fullName) override;
  DiskResult<std::size_t> read(DiskHandle handle, char* buffer, std::size_t size) override;
  DiskResult<std::size_t> write(DiskHandle handle, const char* bytes, std::size_t size) override;
  DiskResult<std::int64_t> seek(DiskHandle handle, std::int64_t position) override;
  DiskResult<std::int64_t> size(DiskHandle handle) override;
  DiskError truncate(DiskHandle handle, std::int64_t position) override;
  DiskError lock(DiskHandle handle) override;
  DiskError close(DiskHandle handle) override;

 private:
  std::string currentDirectory_;
  std::map<std::string, std::string> files_;
};

}  // namespace quorvex
