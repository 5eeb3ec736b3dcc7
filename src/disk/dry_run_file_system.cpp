// The dry run's file system: reads go to the disk below, and every file
// the run creates is kept in memory.
#include "disk/dry_run_file_system.hpp"

#include <algorithm>
#include <cerrno>

#include "disk/full_file_name.hpp"

namespace quorvex {
namespace {

// One spelling for every name of one file: upper case, "\" between parts.
std::string keyOf(std::string_view fullName) {
  // Splitting drops empty parts and takes either slash, so "c:/bbs/Bull.Txt" and "C:\BBS\BULL.TXT"
  // both give "C:\BBS\BULL.TXT". A name that does not begin with drive C is only put in upper case
  // and keeps its separators.
  std::vector<std::string> parts;
  if (!splitFullName(fullName, parts)) return comparableName(fullName);
  std::string key = "C:";
  for (const std::string& part : parts) key += "\\" + comparableName(part);
  if (parts.empty()) key += '\\';
  return key;
}

// The directory that holds the last part of a full name; nullopt for the
// root.
std::optional<std::string> directoryOf(std::string_view fullName) {
  std::vector<std::string> parts;
  // A file directly in the root has a single part and also gives nullopt, which directoryThere
  // takes as a directory that exists. "C:\BBS\TEXT\X.TXT" gives "C:\BBS\TEXT".
  if (!splitFullName(fullName, parts) || parts.size() < 2) return std::nullopt;
  std::string directory = "C:";
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) directory += "\\" + parts[i];
  return directory;
}

}  // namespace

DryRunFileSystem::~DryRunFileSystem() {
  // Closes on the disk directly, because close() would erase from handles_ while this loop walks
  // it. Handles on memory files have a negative below and need no closing.
  for (const auto& [handle, open] : handles_) {
    if (open.below >= 0) disk_.close(open.below);
  }
}

std::optional<std::string_view> DryRunFileSystem::committedOutput(std::string_view fullName) const {
  const std::string key = keyOf(fullName);
  // committed_ is in commit order, so the first output of a name wins here, while made_ holds the
  // latest one for reading. The view points into the kept file's bytes and lasts only until those
  // change.
  for (const auto& file : committed_) {
    if (file->key == key) return file->bytes;
  }
  return std::nullopt;
}

std::vector<std::string> DryRunFileSystem::entriesOf(std::string_view directoryFullName) {
  return disk_.entriesOf(directoryFullName);
}

bool DryRunFileSystem::hasEntry(std::string_view fullName) {
  return made_.contains(keyOf(fullName)) || disk_.hasEntry(fullName);
}

DiskResult<DiskHandle> DryRunFileSystem::openExisting(std::string_view fullName,
                                                      DiskAccess access) {
  // A file made by the run hides the one of the same name on the disk, so made_ has to be asked
  // first.
  if (auto made = made_.find(keyOf(fullName)); made != made_.end()) {
    return {newHandle(-1, made->second, false), DiskError::none};
  }
  const DiskResult<DiskHandle> opened = disk_.openExisting(fullName, access);
  if (!opened.ok()) return opened;
  return {newHandle(opened.value, nullptr, false), DiskError::none};
}

DiskStatus DryRunFileSystem::create(std::string_view fullName) {
  if (namesNullDevice(fullName) || hasEntry(fullName)) return DiskError::none;
  if (DiskStatus there = directoryThere(fullName); !there.ok()) return there;
  auto file = std::make_shared<MemoryFile>();
  file->key = keyOf(fullName);
  // The file is readable at once, without a commit. It does not enter committed_, so
  // committedOutput does not report it.
  made_[file->key] = file;
  return DiskError::none;
}

DiskResult<OutputFile> DryRunFileSystem::openOutput(std::string_view fullName) {
  if (!namesNullDevice(fullName)) {
    if (DiskStatus there = directoryThere(fullName); !there.ok()) {
      return {{}, there.error, there.hostError};
    }
  }
  // The new file belongs to its handle alone until commitOutput. Until then, opening the same name
  // still finds the earlier file.
  auto file = std::make_shared<MemoryFile>();
  file->key = keyOf(fullName);
  return {{newHandle(-1, std::move(file), true), true}, DiskError::none};
}

DiskStatus DryRunFileSystem::commitOutput(DiskHandle handle) {
  Handle* open = handleOf(handle);
  if (open == nullptr) return DiskError::other;
  if (!open->output) return close(handle);
  // The file is taken out first, since the erase destroys the Handle that open points to.
  std::shared_ptr<MemoryFile> file = std::move(open->file);
  handles_.erase(handle);
  committed_.push_back(file);
  // The null device keeps nothing for a later read to find.
  if (!namesNullDevice(file->key)) made_[file->key] = std::move(file);
  return DiskError::none;
}

void DryRunFileSystem::discardOutput(DiskHandle handle) {
  close(handle);
}

std::optional<FileIdentity> DryRunFileSystem::identity(std::string_view fullName) {
  return disk_.identity(fullName);
}

std::optional<FileIdentity> DryRunFileSystem::identityOf(DiskHandle handle) {
  Handle* open = handleOf(handle);
  if (open == nullptr || open->below < 0) return std::nullopt;
  return disk_.identityOf(open->below);
}

DiskResult<std::string_view> DryRunFileSystem::readView(DiskHandle handle, std::size_t size) {
  Handle* open = handleOf(handle);
  if (open == nullptr) return {{}, DiskError::other};
  if (open->below >= 0) return disk_.readView(open->below, size);
  const std::string& bytes = open->file->bytes;
  // A position past the end is pulled back to the end and gives an empty view. With 10 bytes,
  // position 8 and size 4, the view holds 2 bytes and the position becomes 10.
  const std::size_t from = std::min(open->position, bytes.size());
  const std::string_view view = std::string_view(bytes).substr(from, size);
  open->position = from + view.size();
  return {view, DiskError::none};
}

DiskResult<std::size_t> DryRunFileSystem::write(DiskHandle handle, const char* bytes,
                                                std::size_t size) {
  Handle* open = handleOf(handle);
  if (open == nullptr) return {0, DiskError::other};
  // The disk below is only read, like a file system mounted read-only.
  if (open->below >= 0) return {0, DiskError::writeProtected, EROFS};
  std::string& file = open->file->bytes;
  // After a seek past the end, the gap is filled with zero bytes.
  if (file.size() < open->position) file.resize(open->position);
  // Overwrites what overlaps and appends the rest: 5 bytes at position 8 of a 10-byte file replace
  // 2 and leave 13.
  file.replace(open->position, std::min(size, file.size() - open->position), bytes, size);
  open->position += size;
  return {size, DiskError::none};
}

DiskResult<std::int64_t> DryRunFileSystem::seek(DiskHandle handle, std::int64_t position) {
  Handle* open = handleOf(handle);
  if (open == nullptr) return {0, DiskError::other};
  if (open->below >= 0) return disk_.seek(open->below, position);
  // Checked before the cast, which would turn a negative position into a huge one. A position past
  // the end is accepted, and the file grows only when something is written there.
  if (position < 0) return {0, DiskError::other, EINVAL};
  open->position = static_cast<std::size_t>(position);
  return {position, DiskError::none};
}

DiskStatus DryRunFileSystem::truncate(DiskHandle handle, std::int64_t position) {
  Handle* open = handleOf(handle);
  if (open == nullptr) return DiskError::other;
  if (open->below >= 0) return {DiskError::writeProtected, EROFS};
  if (position < 0) return {DiskError::other, EINVAL};
  // A position beyond the end lengthens the file with zero bytes. The handle's own position stays
  // where it was.
  open->file->bytes.resize(static_cast<std::size_t>(position));
  return DiskError::none;
}

DiskStatus DryRunFileSystem::lock(DiskHandle handle) {
  // A dry run takes no lock that another program could meet.
  return handleOf(handle) != nullptr ? DiskStatus() : DiskStatus(DiskError::other);
}

DiskStatus DryRunFileSystem::close(DiskHandle handle) {
  Handle* open = handleOf(handle);
  if (open == nullptr) return DiskError::other;
  // Copied before the erase, which destroys the Handle.
  const DiskHandle below = open->below;
  handles_.erase(handle);  // an output closed without a commit is dropped
  return below >= 0 ? disk_.close(below) : DiskStatus();
}

DiskStatus DryRunFileSystem::directoryThere(std::string_view fullName) {
  const std::optional<std::string> directory = directoryOf(fullName);
  if (!directory || disk_.hasEntry(*directory)) return DiskError::none;
  // The cause is stated outright, because diskErrorOfHost would turn ENOENT into fileNotFound.
  return {DiskError::pathNotFound, ENOENT};
}

DiskHandle DryRunFileSystem::newHandle(DiskHandle below, std::shared_ptr<MemoryFile> file,
                                       bool output) {
  // Numbers only count up, so a closed handle is not mistaken for a later one. A handle has either
  // a disk handle in below or a memory file with below at -1, and the other methods choose their
  // path by the sign of below.
  const DiskHandle number = nextHandle_++;
  Handle& handle = handles_[number];
  handle.below = below;
  handle.file = std::move(file);
  handle.output = output;
  return number;
}

DryRunFileSystem::Handle* DryRunFileSystem::handleOf(DiskHandle handle) {
  const auto it = handles_.find(handle);
  // The pointer is valid only until its entry is erased from handles_.
  return it == handles_.end() ? nullptr : &it->second;
}

}  // namespace quorvex
