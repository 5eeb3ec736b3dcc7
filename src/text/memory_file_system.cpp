// In-memory files for tests.
#include "text/memory_file_system.hpp"

namespace quorvex {

// Holds files as byte strings in one map under their exact full names; adding a name again
// replaces its bytes. The calls for adding, looking up and reading back contents share that map.
// The disk operations below do not consult it: opening and creating report errors, the others
// report success without moving bytes.
void MemoryFileSystem::addFile(const std::string& fullName, std::string bytes) {
  files_[fullName] = std::move(bytes);
}
std::string MemoryFileSystem::fileContents(const std::string& fullName) const {
  // Uses find because operator[] would add an entry for a missing name and cannot be called on a
  // const map.
  auto it = files_.find(fullName);
  return it == files_.end() ? std::string() : it->second;
}
bool MemoryFileSystem::hasFile(const std::string& fullName) const {
  return files_.count(fullName) != 0;
}

// Placeholders until the file layer lands.
DiskResult<DiskHandle> MemoryFileSystem::openExisting(std::string_view, DiskAccess) {
  return {-1, DiskError::fileNotFound};
}
DiskResult<DiskHandle> MemoryFileSystem::create(std::string_view) {
  return {-1, DiskError::accessDenied};
}
DiskResult<std::size_t> MemoryFileSystem::read(DiskHandle, char*, std::size_t) { return {}; }
DiskResult<std::size_t> MemoryFileSystem::write(DiskHandle, const char*, std::size_t size) {
  return {size, DiskError::none};
}
DiskResult<std::int64_t> MemoryFileSystem::seek(DiskHandle, std::int64_t position) {
  return {position, DiskError::none};
}
DiskResult<std::int64_t> MemoryFileSystem::size(DiskHandle) { return {}; }
DiskError MemoryFileSystem::truncate(DiskHandle, std::int64_t) { return DiskError::none; }
DiskError MemoryFileSystem::lock(DiskHandle) { return DiskError::none; }
DiskError MemoryFileSystem::close(DiskHandle) { return DiskError::none; }

}  // namespace quorvex
