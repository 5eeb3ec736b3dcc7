// Linux side of the file layer.
#include "text/host_file_system.hpp"

namespace quorvex {

// Placeholders until the host layer lands.
std::string HostFileSystem::currentDirectory() { return {}; }
// Neither argument is looked at: each call answers fileNotFound with handle -1, so a caller has to
// test ok() before it uses value.
DiskResult<DiskHandle> HostFileSystem::openExisting(std::string_view, DiskAccess) {
  return {-1, DiskError::fileNotFound};
}
DiskResult<DiskHandle> HostFileSystem::create(std::string_view) {
  return {-1, DiskError::accessDenied};
}
// The empty braces give a count of 0 with DiskError::none, so ok() holds and no byte of the buffer
// is touched.
DiskResult<std::size_t> HostFileSystem::read(DiskHandle, char*, std::size_t) { return {}; }
// Reports the whole size as written, because a short count without an error would mean no room.
DiskResult<std::size_t> HostFileSystem::write(DiskHandle, const char*, std::size_t size) {
  return {size, DiskError::none};
}
DiskResult<std::int64_t> HostFileSystem::seek(DiskHandle, std::int64_t position) {
  return {position, DiskError::none};
}
DiskResult<std::int64_t> HostFileSystem::size(DiskHandle) { return {}; }
DiskError HostFileSystem::truncate(DiskHandle, std::int64_t) { return DiskError::none; }
DiskError HostFileSystem::lock(DiskHandle) { return DiskError::none; }
DiskError HostFileSystem::close(DiskHandle) { return DiskError::none; }

}  // namespace quorvex
