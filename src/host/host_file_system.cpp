// Linux side of the file layer: full names become host paths found part by
// part, host errors become disk errors through the table of disk_errors.hpp.
#include "host/host_file_system.hpp"

#include "disk/full_file_name.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "disk/disk_errors.hpp"

namespace quorvex {
namespace {

class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The refusal of the host call that just failed, with its errno.
DiskStatus lastHostError() {
  const int hostError = errno;
  return {diskErrorOfHost(hostError), hostError};
}

template <typename Value>
DiskResult<Value> refused(Value value, DiskStatus status) {
  return {value, status.error, status.hostError};
}

// The spelling under which a part is found in a directory: the written one
// when an entry has it (or none matches), else the first match in byte order.
std::string hostSpelling(int directory, const std::string& written) {
  struct stat status {};
  if (::fstatat(directory, written.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return written;
  int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return written;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return written;
  }
  std::string best;
  bool found = false;
  while (const dirent* entry = ::readdir(entries)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (sameIgnoringCase(name, written) && (!found || name < best)) {
      best = name;
      found = true;
    }
  }
  ::closedir(entries);
  return found ? best : written;
}

struct HostPath {
  UniqueFd directory;
  std::string name;  // empty for the root itself
  DiskStatus status;
};

// Walks the directories of a full name ("C:\A\B\FILE"), leaving the last
// directory open and the spelling of the last part to use in it. The null
// device is /dev/null.
HostPath resolve(std::string_view fullName) {
  HostPath path;
  if (namesNullDevice(fullName)) {
    path.directory = UniqueFd(::open("/dev", O_PATH | O_DIRECTORY | O_CLOEXEC));
    path.name = "null";
    if (path.directory.get() < 0) path.status = lastHostError();
    return path;
  }
  std::vector<std::string> parts;
  if (!splitFullName(fullName, parts)) {
    path.status = DiskError::unknownUnit;
    return path;
  }

  path.directory = UniqueFd(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (path.directory.get() < 0) {
    path.status = lastHostError();
    return path;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string spelling = hostSpelling(path.directory.get(), parts[i]);
    UniqueFd next(
        ::openat(path.directory.get(), spelling.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (next.get() < 0) {
      path.status = lastHostError();
      if (path.status.hostError == ENOENT || path.status.hostError == ENOTDIR) {
        path.status.error = DiskError::pathNotFound;
      }
      return path;
    }
    path.directory = std::move(next);
  }
  if (!parts.empty()) path.name = hostSpelling(path.directory.get(), parts.back());
  return path;
}

int openFlags(DiskAccess access) {
  switch (access) {
    case DiskAccess::read:
      return O_RDONLY;
    case DiskAccess::write:
      return O_WRONLY;
    case DiskAccess::readWrite:
      break;
  }
  return O_RDWR;
}

}  // namespace

HostFileSystem::~HostFileSystem() {
  for (const auto& entry : handles_) ::close(entry.first);
}

std::optional<std::string> HostFileSystem::currentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  std::string directory(buffer.data());
  if (directory.empty() || directory.front() != '/') return std::nullopt;
  directory.erase(0, 1);
  for (char& c : directory) {
    if (c == '/') c = '\\';
  }
  return directory;
}

bool HostFileSystem::hasEntry(std::string_view fullName) {
  HostPath path = resolve(fullName);
  if (!path.status.ok()) return false;
  if (path.name.empty()) return true;
  struct stat status {};
  return ::fstatat(path.directory.get(), path.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

DiskResult<DiskHandle> HostFileSystem::openExisting(std::string_view fullName, DiskAccess access) {
  HostPath path = resolve(fullName);
  if (!path.status.ok()) return refused(-1, path.status);
  if (path.name.empty()) return refused(-1, {DiskError::accessDenied, EISDIR});
  UniqueFd fd(
      ::openat(path.directory.get(), path.name.c_str(), openFlags(access) | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return refused(-1, lastHostError());
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return refused(-1, lastHostError());
  if (S_ISDIR(status.st_mode)) return refused(-1, {DiskError::accessDenied, EISDIR});
  // The read-only attribute: nobody may write, so not even the superuser.
  if (access != DiskAccess::read && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
    return refused(-1, {DiskError::accessDenied, EACCES});
  }
  Handle handle;
  handle.regular = S_ISREG(status.st_mode);
  handle.readsAhead = access == DiskAccess::read;
  if (handle.readsAhead && handle.regular) {
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  }
  const int number = fd.release();
  handles_[number] = std::move(handle);
  return {number, DiskError::none};
}

DiskStatus HostFileSystem::create(std::string_view fullName) {
  HostPath path = resolve(fullName);
  if (!path.status.ok()) return path.status;
  if (path.name.empty()) return {DiskError::accessDenied, EISDIR};
  UniqueFd fd(::openat(path.directory.get(), path.name.c_str(),
                       O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd.get() < 0) return lastHostError();
  if (::close(fd.release()) != 0 && errno != EINTR) return lastHostError();
  return DiskError::none;
}

DiskResult<std::string_view> HostFileSystem::readView(DiskHandle handle, std::size_t size) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {{}, DiskError::other};
  Handle& open = it->second;
  if (open.blockPosition == open.blockCount) {
    if (!open.block) open.block = std::make_unique_for_overwrite<char[]>(readAheadSize);
    open.blockPosition = 0;
    open.blockCount = 0;
    // Only an input handle reads ahead; the others take what is asked for.
    const std::size_t asked = open.readsAhead ? readAheadSize : std::min(size, readAheadSize);
    for (;;) {
      ssize_t got = ::read(handle, open.block.get(), asked);
      if (got >= 0) {
        open.blockCount = static_cast<std::size_t>(got);
        break;
      }
      if (errno != EINTR) return refused(std::string_view(), lastHostError());
    }
  }
  const std::size_t count = std::min(size, open.blockCount - open.blockPosition);
  std::string_view view(open.block.get() + open.blockPosition, count);
  open.blockPosition += count;
  return {view, DiskError::none};
}

DiskResult<std::size_t> HostFileSystem::read(DiskHandle handle, char* buffer, std::size_t size) {
  DiskResult<std::string_view> view = readView(handle, size);
  if (!view.ok()) return refused(std::size_t{0}, view.status());
  if (!view.value.empty()) std::memcpy(buffer, view.value.data(), view.value.size());
  return {view.value.size(), DiskError::none};
}

DiskResult<std::size_t> HostFileSystem::write(DiskHandle handle, const char* bytes,
                                              std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    ssize_t put = ::write(handle, bytes + written, size - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    const DiskStatus refusal = put == 0 ? DiskStatus(DiskError::noRoom) : lastHostError();
    // Running out of room is told by the short count.
    if (refusal.error == DiskError::noRoom && written != 0) break;
    return refused(written, refusal);
  }
  return {written, DiskError::none};
}

DiskResult<std::int64_t> HostFileSystem::seek(DiskHandle handle, std::int64_t position) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, DiskError::other};
  it->second.blockPosition = 0;
  it->second.blockCount = 0;
  off_t moved = ::lseek(handle, static_cast<off_t>(position), SEEK_SET);
  if (moved < 0) return refused(std::int64_t{0}, lastHostError());
  return {static_cast<std::int64_t>(moved), DiskError::none};
}

DiskResult<std::int64_t> HostFileSystem::size(DiskHandle handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return refused(std::int64_t{0}, lastHostError());
  return {S_ISREG(status.st_mode) ? static_cast<std::int64_t>(status.st_size) : 0, DiskError::none};
}

DiskStatus HostFileSystem::truncate(DiskHandle handle, std::int64_t position) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DiskError::other;
  if (!it->second.regular) return DiskError::none;  // devices are not cut
  while (::ftruncate(handle, static_cast<off_t>(position)) != 0) {
    if (errno != EINTR) return lastHostError();
  }
  return DiskError::none;
}

DiskStatus HostFileSystem::lock(DiskHandle handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DiskError::other;
  if (!it->second.regular) return DiskError::none;
  while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EINTR) return lastHostError();
  }
  return DiskError::none;
}

DiskStatus HostFileSystem::close(DiskHandle handle) {
  if (handles_.erase(handle) == 0) return DiskError::other;
  // Linux releases the descriptor even when close reports an error.
  if (::close(handle) != 0 && errno != EINTR) return lastHostError();
  return DiskError::none;
}

std::string HostFileSystem::hostPath(std::string_view fullName) {
  if (namesNullDevice(fullName)) return "/dev/null";
  std::vector<std::string> parts;
  if (!splitFullName(fullName, parts)) return FileSystem::hostPath(fullName);
  // The spelling found on disk for each part as far as the directories go.
  std::string path;
  UniqueFd directory(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (const std::string& part : parts) {
    std::string spelling = part;
    if (directory.get() >= 0) {
      spelling = hostSpelling(directory.get(), part);
      directory =
          UniqueFd(::openat(directory.get(), spelling.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    }
    path += '/';
    path += spelling;
  }
  return path.empty() ? std::string("/") : path;
}

}  // namespace quorvex
