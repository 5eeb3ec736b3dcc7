// The Linux side of the file layer: full names are turned into host paths
// looked up part by part, host errors are mapped to disk errors through the
// table in disk_errors.hpp, and outputs are replaced by a rename or written
// in place.
#include "host/host_file_system.hpp"

#include "disk/full_file_name.hpp"

#include <acl/libacl.h>
#include <attr/libattr.h>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "disk/disk_errors.hpp"
#include "host/unfinished_files.hpp"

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
// when an entry has it (or when no entry matches), otherwise the first
// case-insensitive match in byte order.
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
  EntryLookup lookup(written);
  while (const dirent* entry = ::readdir(entries)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!lookup.offer(name)) break;
  }
  ::closedir(entries);
  return lookup.found().value_or(written);
}

// The kernel's rule for protected symbolic links, kept whatever the host's
// setting: in a sticky directory that anyone may write (/tmp), a link is
// followed only when it belongs to the user who follows it or to the
// directory's owner, so that a link another user planted there cannot
// lead a run to a file of its choice.
DiskStatus mayFollow(int directory, const struct stat& link) {
  if (link.st_uid == ::geteuid()) return {};
  struct stat parent {};
  if (::fstat(directory, &parent) != 0) return lastHostError();
  if ((parent.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH)) return {};
  if (parent.st_uid == link.st_uid) return {};
  return {DiskError::accessDenied, EACCES};
}

// Applies the same rule to the entry `name` of `directory`, if it is a link.
DiskStatus mayFollowEntry(int directory, const char* name) {
  struct stat status {};
  if (::fstatat(directory, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) {
    return {};
  }
  return mayFollow(directory, status);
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
    if (DiskStatus allowed = mayFollowEntry(path.directory.get(), spelling.c_str());
        !allowed.ok()) {
      path.status = allowed;
      return path;
    }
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

// The number of symbolic links followed from an output path before the
// chain counts as a loop.
constexpr int maxLinkHops = 40;

// Where the chain of links from an output path ends.
struct LinkEnd {
  bool exists = false;
  // The chain went through a link in /proc (/dev/stdout, /proc/self/fd/1),
  // whose target is not a path: the kernel follows it when the entry is
  // opened.
  bool throughProc = false;
};

bool onProc(int directory) {
  struct statfs system {};
  return ::fstatfs(directory, &system) == 0 && system.f_type == PROC_SUPER_MAGIC;
}

// Follows the symbolic links from the entry `name` of `directory` to the
// entry the chain ends at, which may be missing (a dangling link names the
// file to create). A link's target is read as the host reads it, relative to
// the link's own directory, and every link is held to the rule for
// protected links.
DiskStatus followLinks(UniqueFd& directory, std::string& name, LinkEnd& end) {
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (::fstatat(directory.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return lastHostError();
      end.exists = false;
      return {};
    }
    if (!S_ISLNK(status.st_mode)) {
      end.exists = true;
      return {};
    }
    if (DiskStatus allowed = mayFollow(directory.get(), status); !allowed.ok()) return allowed;
    if (onProc(directory.get())) {
      end.exists = true;
      end.throughProc = true;
      return {};
    }
    if (hops == maxLinkHops) return {diskErrorOfHost(ELOOP), ELOOP};
    std::string target(PATH_MAX, '\0');
    const ssize_t length =
        ::readlinkat(directory.get(), name.c_str(), target.data(), target.size());
    if (length < 0) return lastHostError();
    target.resize(static_cast<std::size_t>(length));
    const std::size_t slash = target.rfind('/');
    if (slash != std::string::npos) {
      const std::string parent = target.substr(0, slash + 1);
      UniqueFd next(::openat(directory.get(), parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (next.get() < 0) {
        DiskStatus refusal = lastHostError();
        if (errno == ENOENT || errno == ENOTDIR) refusal.error = DiskError::pathNotFound;
        return refusal;
      }
      directory = std::move(next);
      target.erase(0, slash + 1);
    }
    // A link ending in "/" names a directory.
    name = target.empty() ? "." : target;
  }
}

// The name a replacement has before it takes the target's place:
// ".<target>.quorvex-<pid>", one per process, so that runs at the same
// time never share one. A target too long for that within the host's limit
// on a name keeps as much of its beginning as fits, followed by a checksum
// of the whole, so that two long targets still get two names.
constexpr std::string_view temporaryMark = ".quorvex-";

std::string temporaryNameOf(int directory, const std::string& target, pid_t process) {
  const std::string owner = std::string(temporaryMark) + std::to_string(process);
  const long hostLimit = ::fpathconf(directory, _PC_NAME_MAX);
  const std::size_t limit = hostLimit > 0 ? static_cast<std::size_t>(hostLimit) : NAME_MAX;
  std::string name = ".";
  if (1 + target.size() + owner.size() <= limit) {
    name += target;
  } else {
    char checksum[20];
    std::snprintf(checksum, sizeof checksum, "~%016zx", std::hash<std::string>{}(target));
    name.append(target, 0, limit - std::min(limit, 1 + std::strlen(checksum) + owner.size()));
    name += checksum;
  }
  name += owner;
  return name;
}

// The id of the process that made a temporary name, or 0 for a name of any
// other form.
pid_t ownerOfTemporaryName(std::string_view name) {
  const std::size_t mark = name.rfind(temporaryMark);
  if (!name.starts_with('.') || mark == std::string_view::npos || mark == 0) return 0;
  const std::string_view digits = name.substr(mark + temporaryMark.size());
  pid_t owner = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), owner);
  if (error != std::errc() || end != digits.data() + digits.size() || owner <= 0) return 0;
  return owner;
}

// Removes the temporary names that processes which have since ended left
// in a directory (when killed between the link and the rename, or on a file
// system without unnamed files), whatever output they were meant for, so
// that leftovers never pile up.
void removeLeftovers(int directory) {
  const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  std::vector<std::string> gone;
  while (const dirent* entry = ::readdir(entries)) {
    const pid_t owner = ownerOfTemporaryName(entry->d_name);
    if (owner == 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno == EPERM) continue;
    gone.emplace_back(entry->d_name);
  }
  ::closedir(entries);
  for (const std::string& name : gone) ::unlinkat(directory, name.c_str(), 0);
}

// Creates a new file in `directory` to replace `target`: an unnamed one
// where the file system supports it, otherwise one under the process's
// temporary name, which is listed for removal if an ending signal arrives.
// Its mode is 0666 less the umask, as for any file the program creates.
// Returns no descriptor (-1) when the directory refuses a new file, with
// the host's reason in refusal.
UniqueFd makeReplacement(int directory, const std::string& target, bool unnamed,
                         std::string& temporaryName, int& unfinishedNumber, int& refusal) {
  if (unnamed) {
    UniqueFd fd(::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (fd.get() >= 0) return fd;
    refusal = errno;
    // Only a file system without unnamed files is worth trying a named file
    // on; a lack of room or permission would refuse that too.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return UniqueFd();
  }
  temporaryName = temporaryNameOf(directory, target, ::getpid());
  for (int attempt = 0; attempt < 2; ++attempt) {
    const EndingSignalsBlocked blocked;
    UniqueFd fd(::openat(directory, temporaryName.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (fd.get() >= 0) {
      unfinishedNumber = listUnfinished(directory, temporaryName.c_str());
      return fd;
    }
    refusal = errno;
    if (errno != EEXIST) break;
    // Left by an earlier process that had this process's id.
    ::unlinkat(directory, temporaryName.c_str(), 0);
  }
  temporaryName.clear();
  return UniqueFd();
}

// Whether the directory refused a new file for lack of permission, in which
// case the output can still be written in place. Any other refusal (no
// room, no inode, no file handle) ends the run with the old file kept.
bool refusedForPermission(int hostError) {
  return hostError == EACCES || hostError == EPERM;
}

// Copies what the old file has besides its bytes to its replacement: the
// owner and group where the process may set them (as the superuser), the
// permission bits, and the access control list and extended attributes
// where the host allows it. A failure to copy any of these is not a failure
// of the run.
void takeOverAttributes(int old, const struct stat& status, int made) {
  // The owner comes first, because changing it clears the set-id bits.
  (void)!::fchown(made, status.st_uid, status.st_gid);
  (void)!::fchmod(made, status.st_mode & 07777);
  perm_copy_fd("", old, "", made, nullptr);
  attr_copy_fd("", old, "", made, nullptr, nullptr);
}

// Gives an unnamed file a name in directory.
bool linkUnnamed(int fd, int directory, const std::string& name) {
  if (::linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  // Linking the descriptor itself needs a capability; linking its entry in
  // /proc does not.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, self.c_str(), directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool isNullDevice(const struct stat& status) {
  return S_ISCHR(status.st_mode) && status.st_rdev == makedev(1, 3);
}

// Clears the O_NONBLOCK flag that an opening used to avoid waiting, so that
// reads and writes block as usual.
bool waitsAgain(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool countsAsReadOnly(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

int openFlags(DiskAccess access) {
  return access == DiskAccess::read ? O_RDONLY : O_WRONLY;
}

}  // namespace

HostFileSystem::~HostFileSystem() {
  for (auto& [handle, open] : handles_) release(handle, open);
}

int HostFileSystem::release(DiskHandle handle, Handle& open) {
  open.reader.reset();  // no read of the descriptor after it is closed
  if (!open.temporaryName.empty()) {
    const EndingSignalsBlocked blocked;
    ::unlinkat(open.directory, open.temporaryName.c_str(), 0);
    forgetUnfinished(open.unfinishedNumber);
    open.temporaryName.clear();
  }
  if (open.directory >= 0) ::close(open.directory);
  open.directory = -1;
  // Linux releases the descriptor even when close reports an error.
  return ::close(handle) != 0 && errno != EINTR ? errno : 0;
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

std::vector<std::string> HostFileSystem::entriesOf(std::string_view directoryFullName) {
  std::vector<std::string> names;
  HostPath path = resolve(directoryFullName);
  if (!path.status.ok()) return names;
  const int listing = ::openat(path.directory.get(), path.name.empty() ? "." : path.name.c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return names;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(entries);
  std::sort(names.begin(), names.end());
  return names;
}

DiskResult<DiskHandle> HostFileSystem::openExisting(std::string_view fullName, DiskAccess access) {
  HostPath path = resolve(fullName);
  if (!path.status.ok()) return refused(-1, path.status);
  if (path.name.empty()) return refused(-1, {DiskError::accessDenied, EISDIR});
  if (DiskStatus allowed = mayFollowEntry(path.directory.get(), path.name.c_str()); !allowed.ok()) {
    return refused(-1, allowed);
  }
  // Open without blocking: a FIFO is refused below instead of waiting for a
  // writer.
  UniqueFd fd(::openat(path.directory.get(), path.name.c_str(),
                       openFlags(access) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return refused(-1, lastHostError());
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return refused(-1, lastHostError());
  if (S_ISDIR(status.st_mode)) return refused(-1, {DiskError::accessDenied, EISDIR});
  // An input must be a regular file: a device other than the null device, a
  // FIFO or a socket could be read for ever (/dev/zero) or block for ever.
  if (!S_ISREG(status.st_mode) && !isNullDevice(status)) {
    return refused(-1, DiskStatus(DiskError::unknownUnit));
  }
  // The read-only attribute: when nobody may write the file, not even the
  // superuser may.
  if (access != DiskAccess::read && countsAsReadOnly(status)) {
    return refused(-1, {DiskError::accessDenied, EACCES});
  }
  if (!waitsAgain(fd.get())) return refused(-1, lastHostError());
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

void HostFileSystem::sweepOnce(int directory) {
  struct stat status {};
  if (::fstat(directory, &status) != 0) return;
  if (swept_.insert({status.st_dev, status.st_ino}).second) removeLeftovers(directory);
}

DiskResult<OutputFile> HostFileSystem::openOutput(std::string_view fullName) {
  HostPath path = resolve(fullName);
  if (!path.status.ok()) return refused(OutputFile{}, path.status);
  if (path.name.empty()) return refused(OutputFile{}, {DiskError::accessDenied, EISDIR});
  LinkEnd end;
  if (DiskStatus followed = followLinks(path.directory, path.name, end); !followed.ok()) {
    return refused(OutputFile{}, followed);
  }
  const int directory = path.directory.get();
  UniqueFd target;
  struct stat status {};
  if (end.exists) {
    // Opened for writing even when it is to be replaced, because permission
    // to write the file is what allows an output over it. Opened without
    // blocking, so that a FIFO that no reader holds open is refused at once
    // (ENXIO).
    target = UniqueFd(
        ::openat(directory, path.name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (target.get() < 0) return refused(OutputFile{}, lastHostError());
    if (::fstat(target.get(), &status) != 0) return refused(OutputFile{}, lastHostError());
    if (S_ISDIR(status.st_mode)) return refused(OutputFile{}, {DiskError::accessDenied, EISDIR});
    if (countsAsReadOnly(status)) return refused(OutputFile{}, {DiskError::accessDenied, EACCES});
    if (!waitsAgain(target.get())) return refused(OutputFile{}, lastHostError());
  }
  // A rename would split a file with several names from its other names,
  // and the file behind a link in /proc has no name here to rename over.
  if (!end.exists || S_ISREG(status.st_mode)) sweepOnce(directory);
  if (!end.exists || (S_ISREG(status.st_mode) && status.st_nlink == 1 && !end.throughProc)) {
    std::string temporaryName;
    int unfinishedNumber = -1;
    int refusal = 0;
    UniqueFd made = makeReplacement(directory, path.name, unnamedReplacements_, temporaryName,
                                    unfinishedNumber, refusal);
    if (made.get() < 0 && !refusedForPermission(refusal)) {
      return refused(OutputFile{}, {diskErrorOfHost(refusal), refusal});
    }
    if (made.get() >= 0) {
      if (end.exists) takeOverAttributes(target.get(), status, made.get());
      Handle handle;
      handle.regular = true;
      handle.replacement = true;
      handle.directory = path.directory.release();
      handle.targetName = std::move(path.name);
      handle.temporaryName = std::move(temporaryName);
      handle.unfinishedNumber = unfinishedNumber;
      const int number = made.release();
      handles_[number] = std::move(handle);
      return {{number, true}, DiskError::none};
    }
  }
  if (!end.exists) {
    target = UniqueFd(
        ::openat(directory, path.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
    if (target.get() < 0) return refused(OutputFile{}, lastHostError());
    if (::fstat(target.get(), &status) != 0) return refused(OutputFile{}, lastHostError());
  }
  Handle handle;
  handle.regular = S_ISREG(status.st_mode);
  const int number = target.release();
  handles_[number] = std::move(handle);
  return {{number, false}, DiskError::none};
}

DiskStatus HostFileSystem::commitOutput(DiskHandle handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DiskError::other;
  Handle& open = it->second;
  if (!open.replacement) return close(handle);
  auto fail = [&](DiskStatus refusal) {
    release(handle, open);
    handles_.erase(it);
    return refusal;
  };
  // The data is synced before the name changes, so a crash leaves either
  // the old file or the whole new one.
  while (::fsync(handle) != 0) {
    if (errno != EINTR) return fail(lastHostError());
  }
  if (open.temporaryName.empty()) {
    const EndingSignalsBlocked blocked;
    const std::string name = temporaryNameOf(open.directory, open.targetName, ::getpid());
    ::unlinkat(open.directory, name.c_str(), 0);  // left by an earlier process with this id
    if (!linkUnnamed(handle, open.directory, name)) return fail(lastHostError());
    open.temporaryName = name;
    open.unfinishedNumber = listUnfinished(open.directory, name.c_str());
  }
  {
    const EndingSignalsBlocked blocked;
    if (::renameat(open.directory, open.temporaryName.c_str(), open.directory,
                   open.targetName.c_str()) != 0) {
      return fail(lastHostError());
    }
    forgetUnfinished(open.unfinishedNumber);
    open.temporaryName.clear();
  }
  DiskStatus synced;
  // Syncing the directory makes the rename durable.
  const int listing = ::openat(open.directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing >= 0) {
    if (::fsync(listing) != 0 && errno == EIO) synced = lastHostError();
    ::close(listing);
  }
  const int closed = release(handle, open);
  handles_.erase(it);
  if (!synced.ok()) return synced;
  return closed == 0 ? DiskStatus() : DiskStatus(diskErrorOfHost(closed), closed);
}

void HostFileSystem::discardOutput(DiskHandle handle) {
  close(handle);
}

std::optional<FileIdentity> HostFileSystem::identity(std::string_view fullName) {
  HostPath path = resolve(fullName);
  if (!path.status.ok()) return std::nullopt;
  struct stat status {};
  if (::fstatat(path.directory.get(), path.name.empty() ? "." : path.name.c_str(), &status, 0) !=
      0) {
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

std::optional<FileIdentity> HostFileSystem::identityOf(DiskHandle handle) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

DiskResult<std::string_view> HostFileSystem::readView(DiskHandle handle, std::size_t size) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {{}, DiskError::other};
  Handle& open = it->second;
  if (open.blockPosition == open.blockCount) {
    open.blockPosition = 0;
    open.blockCount = 0;
    if (open.readsAhead && open.regular && !open.readerTried) {
      open.readerTried = true;
      if (readerThreads_ && BlockReader::worthAThread()) {
        open.reader = BlockReader::start(handle, open.offsetAfter, readAheadSize, blockAlignment);
      }
    }
    if (open.reader) {
      const BlockReader::Block next = open.reader->next();
      if (next.hostError != 0) {
        return refused(std::string_view(), {diskErrorOfHost(next.hostError), next.hostError});
      }
      open.blockBytes = next.bytes.data();
      open.blockCount = next.bytes.size();
    } else {
      if (!open.block) open.block = alignedBlock(readAheadSize, blockAlignment);
      // Only an input handle reads ahead; other handles read what is asked.
      const std::size_t asked = open.readsAhead ? readAheadSize : std::min(size, readAheadSize);
      for (;;) {
        ssize_t got = ::read(handle, open.block.get(), asked);
        if (got >= 0) {
          open.blockCount = static_cast<std::size_t>(got);
          break;
        }
        if (errno != EINTR) return refused(std::string_view(), lastHostError());
      }
      open.blockBytes = open.block.get();
    }
    open.offsetAfter += static_cast<std::int64_t>(open.blockCount);
  }
  const std::size_t count = std::min(size, open.blockCount - open.blockPosition);
  std::string_view view(open.blockBytes + open.blockPosition, count);
  open.blockPosition += count;
  return {view, DiskError::none};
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
    // A full disk is reported by the short count, which keeps the host's
    // reason.
    if (refusal.error == DiskError::noRoom && written != 0) {
      return {written, DiskError::none, refusal.hostError};
    }
    return refused(written, refusal);
  }
  return {written, DiskError::none};
}

DiskResult<std::int64_t> HostFileSystem::seek(DiskHandle handle, std::int64_t position) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return {0, DiskError::other};
  Handle& open = it->second;
  open.blockPosition = 0;
  open.blockCount = 0;
  // A reader reads on from where it was started, so a new one must start
  // here. The block is released too, so that a file read again later (or a
  // log file put aside until the scan reaches it) holds no memory meanwhile.
  open.reader.reset();
  open.readerTried = false;
  open.block.reset();
  off_t moved = ::lseek(handle, static_cast<off_t>(position), SEEK_SET);
  if (moved < 0) return refused(std::int64_t{0}, lastHostError());
  open.offsetAfter = static_cast<std::int64_t>(moved);
  return {static_cast<std::int64_t>(moved), DiskError::none};
}

DiskStatus HostFileSystem::truncate(DiskHandle handle, std::int64_t position) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DiskError::other;
  if (!it->second.regular) return DiskError::none;  // devices are not truncated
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
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DiskError::other;
  const int closed = release(handle, it->second);
  handles_.erase(it);
  return closed == 0 ? DiskStatus() : DiskStatus(diskErrorOfHost(closed), closed);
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
