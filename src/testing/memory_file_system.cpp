// In-memory files for tests: a tree of directories under drive C:.
#include "testing/memory_file_system.hpp"

#include "disk/full_file_name.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvex {

// Keeps a tree of entries in memory that stands in for a disk, and lets a test arrange its
// contents, its free space and its failures. Calls that take a name walk the tree from root_
// through resolve or makeEntry, while reads, writes, seeks and locks go through a numbered handle
// that points at an entry. An output normally collects its bytes in a detached entry and reaches
// the tree only at commitOutput; discardOutput or a plain close drops it. Most disk operations
// first ask injected whether a planned fault is due, so the order of those checks decides which
// fault a test sees.
struct MemoryFileSystem::Entry {
  bool directory = false;
  bool nullDevice = false;  // accepts every write, reads as empty
  bool dangling = false;    // a link to nothing: listed, but no file
  std::string bytes;
  bool readOnly = false;
  bool lockedElsewhere = false;
  bool writtenInPlace = false;
  std::map<std::string, std::unique_ptr<Entry>> children;
};

namespace {

using Entry = MemoryFileSystem::Entry;

// An exact match wins; otherwise EntryLookup is offered the name of each child and picks one or
// none. The name it finds must be one of those offered, since at() throws for an unknown key.
Entry* findPart(const Entry& directory, const std::string& part) {
  if (auto exact = directory.children.find(part); exact != directory.children.end()) {
    return exact->second.get();
  }
  EntryLookup lookup(part);
  for (const auto& child : directory.children) lookup.offer(child.first);
  if (!lookup.found()) return nullptr;
  return directory.children.at(*lookup.found()).get();
}

// There are three outcomes: error is set when the path itself fails; a parent without an entry
// means that the directory exists but the last part does not; an entry without a parent is the
// root or the null device, which cannot be removed or replaced.
struct Resolved {
  Entry* parent = nullptr;
  std::string lastPart;
  Entry* entry = nullptr;
  DiskError error = DiskError::none;
};

Resolved resolve(Entry& root, std::string_view fullName) {
  Resolved resolved;
  if (namesNullDevice(fullName)) {
    // One entry serves all instances of the file system. It can be shared because write and
    // truncate return before they touch its bytes, so it stays empty.
    static Entry nullDevice = [] {
      Entry device;
      device.nullDevice = true;
      return device;
    }();
    resolved.entry = &nullDevice;
    return resolved;
  }
  std::vector<std::string> parts;
  if (!splitFullName(fullName, parts)) {
    resolved.error = DiskError::unknownUnit;
    return resolved;
  }
  if (parts.empty()) {
    resolved.entry = &root;
    return resolved;
  }
  Entry* directory = &root;
  // Only the parts before the last must be existing directories. For the parts A, B, F.TXT the
  // loop checks A and B, and a missing F.TXT is left for the caller to judge.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    directory = findPart(*directory, parts[i]);
    if (directory == nullptr || !directory->directory) {
      resolved.error = DiskError::pathNotFound;
      return resolved;
    }
  }
  resolved.parent = directory;
  resolved.lastPart = parts.back();
  resolved.entry = findPart(*directory, parts.back());
  return resolved;
}

// The entry of a full name, created along with any missing directories.
Entry& makeEntry(Entry& root, const std::string& fullName, bool directory) {
  std::vector<std::string> parts;
  // The root has no parts, so it is refused here as well: it exists from the constructor on and is
  // never made.
  if (!splitFullName(fullName, parts) || parts.empty()) {
    throw std::invalid_argument("not a full name of a file on C: - " + fullName);
  }
  Entry* current = &root;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Entry* next = findPart(*current, parts[i]);
    if (next == nullptr) {
      auto made = std::make_unique<Entry>();
      // All parts but the last become directories whatever the caller asked for. An entry that
      // already exists keeps its kind, bytes and flags.
      made->directory = directory || i + 1 < parts.size();
      // The pointer is taken before the move, after which made is empty and the parent's map owns
      // the entry.
      next = made.get();
      current->children.emplace(parts[i], std::move(made));
    }
    current = next;
  }
  return *current;
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() : root_(std::make_unique<Entry>()) {
  root_->directory = true;
}
// Defined here because destroying root_ needs the complete Entry type.
MemoryFileSystem::~MemoryFileSystem() = default;

// An existing file gets the new bytes but keeps its flags, and freeSpace_ is not charged.
void MemoryFileSystem::addFile(const std::string& fullName, std::string bytes) {
  makeEntry(*root_, fullName, false).bytes = std::move(bytes);
}

void MemoryFileSystem::addDirectory(const std::string& fullName) {
  makeEntry(*root_, fullName, true);
}

void MemoryFileSystem::addDanglingLink(const std::string& fullName) {
  makeEntry(*root_, fullName, false).dangling = true;
}

void MemoryFileSystem::removeEntry(const std::string& fullName) {
  Resolved found = resolve(*root_, fullName);
  if (found.entry == nullptr || found.parent == nullptr) return;
  // The search compares addresses rather than names, because the name given may differ from the
  // key that findPart settled on. Erasing the entry destroys everything below it too.
  for (auto it = found.parent->children.begin(); it != found.parent->children.end(); ++it) {
    if (it->second.get() == found.entry) {
      found.parent->children.erase(it);
      return;
    }
  }
}

std::string MemoryFileSystem::fileContents(const std::string& fullName) const {
  Resolved found = resolve(*root_, fullName);
  return found.entry != nullptr && !found.entry->directory ? found.entry->bytes : std::string();
}

// Stricter than hasEntry, which also accepts directories, dangling links and the null device.
bool MemoryFileSystem::hasFile(const std::string& fullName) const {
  Resolved found = resolve(*root_, fullName);
  return found.entry != nullptr && !found.entry->directory && !found.entry->nullDevice &&
         !found.entry->dangling;
}

bool MemoryFileSystem::hasEntry(std::string_view fullName) {
  return resolve(*root_, fullName).entry != nullptr;
}

std::vector<std::string> MemoryFileSystem::entryNames(const std::string& directoryFullName) const {
  std::vector<std::string> names;
  Resolved found = resolve(*root_, directoryFullName);
  if (found.entry == nullptr) return names;
  // The names come in the order of the map's keys, dangling links included. A file has no children
  // and so gives an empty list.
  for (const auto& child : found.entry->children) names.push_back(child.first);
  return names;
}

std::vector<std::string> MemoryFileSystem::entriesOf(std::string_view directoryFullName) {
  return entryNames(std::string(directoryFullName));
}

void MemoryFileSystem::setCurrentDirectory(std::optional<std::string> directory) {
  currentDirectory_ = std::move(directory);
  // The directory is given without its drive, so TEMP creates C:\TEMP. An empty name needs no
  // entry made, since the root is already there.
  if (currentDirectory_ && !currentDirectory_->empty()) {
    makeEntry(*root_, "C:\\" + *currentDirectory_, true);
  }
}

// Like the two setters below, this creates an empty file when the name does not exist yet.
void MemoryFileSystem::setReadOnly(const std::string& fullName, bool readOnly) {
  makeEntry(*root_, fullName, false).readOnly = readOnly;
}

void MemoryFileSystem::setLockedElsewhere(const std::string& fullName, bool locked) {
  makeEntry(*root_, fullName, false).lockedElsewhere = locked;
}

void MemoryFileSystem::setWrittenInPlace(const std::string& fullName, bool inPlace) {
  makeEntry(*root_, fullName, false).writtenInPlace = inPlace;
}

void MemoryFileSystem::failOperation(DiskOperation operation, DiskError error, int after) {
  injected_.push_back(Injected{operation, error, after});
}

// Each planned fault fires once and is then removed. With after = 2, two matching calls pass and
// the third fails. A call that fires a fault stops there, so later faults for the same operation
// are not counted down by it: planned with after 0 and then 1, they hit calls 1 and 3.
DiskError MemoryFileSystem::injected(DiskOperation operation) {
  for (auto it = injected_.begin(); it != injected_.end(); ++it) {
    if (it->operation != operation) continue;
    if (it->after > 0) {
      --it->after;
      continue;
    }
    DiskError error = it->error;
    injected_.erase(it);
    return error;
  }
  return DiskError::none;
}

MemoryFileSystem::Handle* MemoryFileSystem::handleOf(DiskHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

DiskResult<DiskHandle> MemoryFileSystem::openExisting(std::string_view fullName,
                                                      DiskAccess access) {
  // The hook runs before the faults and the lookup, so any change it makes to the tree is seen by
  // this very call.
  if (openHook_) openHook_(fullName, access);
  if (DiskError error = injected(DiskOperation::openExisting); error != DiskError::none) {
    return {-1, error};
  }
  Resolved found = resolve(*root_, fullName);
  if (found.error != DiskError::none) return {-1, found.error};
  if (found.entry == nullptr || found.entry->dangling) return {-1, DiskError::fileNotFound};
  if (found.entry->directory) return {-1, DiskError::accessDenied};
  if (access != DiskAccess::read && found.entry->readOnly) return {-1, DiskError::accessDenied};
  const DiskHandle handle = nextHandle_++;
  Handle open;
  open.file = found.entry;
  open.access = access;
  handles_.emplace(handle, std::move(open));
  return {handle, DiskError::none};
}

DiskStatus MemoryFileSystem::create(std::string_view fullName) {
  if (DiskError error = injected(DiskOperation::create); error != DiskError::none) return error;
  Resolved found = resolve(*root_, fullName);
  if (found.error != DiskError::none) return found.error;
  if (found.entry != nullptr) {
    // An existing writable file counts as success and keeps its contents.
    return found.entry->directory || found.entry->readOnly ? DiskError::accessDenied
                                                           : DiskError::none;
  }
  if (found.lastPart.empty()) return DiskError::accessDenied;
  found.parent->children.emplace(found.lastPart, std::make_unique<Entry>());
  return DiskError::none;
}

DiskResult<OutputFile> MemoryFileSystem::openOutput(std::string_view fullName) {
  if (openHook_) openHook_(fullName, DiskAccess::write);
  if (DiskError error = injected(DiskOperation::openExisting); error != DiskError::none) {
    return {{}, error};
  }
  Resolved found = resolve(*root_, fullName);
  if (found.error != DiskError::none) return {{}, found.error};
  if (found.entry == nullptr) {
    // A missing file can meet a second fault here, the one planned for create, after the one for
    // openExisting has been passed.
    if (DiskError error = injected(DiskOperation::create); error != DiskError::none) {
      return {{}, error};
    }
    if (found.lastPart.empty()) return {{}, DiskError::accessDenied};
  } else if (found.entry->directory || found.entry->readOnly) {
    return {{}, DiskError::accessDenied};
  }
  const DiskHandle handle = nextHandle_++;
  // These outputs are written straight into the existing entry, with the old bytes still there and
  // the position at the start. The false returned with the handle tells the caller that nothing
  // awaits a commit.
  if (found.entry != nullptr && (found.entry->writtenInPlace || found.entry->nullDevice)) {
    Handle open;
    open.file = found.entry;
    open.access = DiskAccess::write;
    handles_.emplace(handle, std::move(open));
    return {{handle, false}, DiskError::none};
  }
  Handle open;
  // The handle owns the pending entry and file merely points at it. The pointer survives moving
  // the handle, since the entry itself stays where it is.
  open.pending = std::make_shared<Entry>();
  open.file = open.pending.get();
  open.access = DiskAccess::write;
  open.parent = found.parent;
  open.name = found.lastPart;
  handles_.emplace(handle, std::move(open));
  return {{handle, true}, DiskError::none};
}

DiskStatus MemoryFileSystem::commitOutput(DiskHandle handle) {
  DiskError error = injected(DiskOperation::commit);
  // A fault planned for close is used up only if the commit itself had none.
  if (error == DiskError::none) error = injected(DiskOperation::close);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return DiskError::other;
  Handle open = std::move(it->second);
  // The handle is gone from here on, whether or not the commit succeeds.
  handles_.erase(it);
  // An output written in place already has its bytes in the tree.
  if (!open.pending) return error;
  if (error != DiskError::none) return error;
  // The name is looked up again, because the entry may have appeared, changed or gone since
  // openOutput.
  Entry* target = findPart(*open.parent, open.name);
  if (target == nullptr) {
    auto made = std::make_unique<Entry>();
    target = made.get();
    open.parent->children.emplace(open.name, std::move(made));
  } else if (target->directory) {
    return DiskError::accessDenied;
  }
  // The old bytes free their space.
  if (freeSpace_) *freeSpace_ += target->bytes.size();
  // Only the bytes are replaced, so the target keeps its flags and its identity. With 10 bytes
  // free, writing 8 pending ones leaves 2; replacing an old file of 6 then brings that to 8.
  target->bytes = std::move(open.pending->bytes);
  return DiskError::none;
}

void MemoryFileSystem::discardOutput(DiskHandle handle) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return;
  // Pending bytes were charged as they were written, so their space comes back. Bytes written in
  // place stay in the file.
  if (freeSpace_ && it->second.pending) *freeSpace_ += it->second.pending->bytes.size();
  handles_.erase(it);
}

std::optional<FileIdentity> MemoryFileSystem::identity(std::string_view fullName) {
  Resolved found = resolve(*root_, fullName);
  if (found.error != DiskError::none || found.entry == nullptr || found.entry->dangling) {
    return std::nullopt;
  }
  // The address of the entry serves as its identity, so different spellings that resolve to one
  // entry compare as the same file.
  return FileIdentity{0, reinterpret_cast<std::uintptr_t>(found.entry)};
}

DiskResult<std::string_view> MemoryFileSystem::readView(DiskHandle handle, std::size_t size) {
  if (DiskError error = injected(DiskOperation::read); error != DiskError::none) return {{}, error};
  Handle* open = handleOf(handle);
  if (open == nullptr || open->access == DiskAccess::write) return {{}, DiskError::accessDenied};
  const std::string& bytes = open->file->bytes;
  const std::size_t available = open->position < bytes.size() ? bytes.size() - open->position : 0;
  const std::size_t count = std::min(size, available);
  // The view points into the file's own bytes without copying, so it holds only until they are
  // next changed. At the end of the file it is empty, with no error.
  std::string_view view(bytes.data() + open->position, count);
  open->position += count;
  return {view, DiskError::none};
}

DiskResult<std::size_t> MemoryFileSystem::write(DiskHandle handle, const char* bytes,
                                                std::size_t size) {
  // Recorded before any check, so refused and failing writes are counted as well.
  writeSizes_.push_back(size);
  if (DiskError error = injected(DiskOperation::write); error != DiskError::none) return {0, error};
  Handle* open = handleOf(handle);
  if (open == nullptr || open->access == DiskAccess::read) return {0, DiskError::accessDenied};
  if (open->file->nullDevice) return {size, DiskError::none};
  std::string& file = open->file->bytes;
  std::size_t count = size;
  if (freeSpace_) {
    // Overwriting takes no room; only the growth of the file does.
    const std::size_t overwritten =
        open->position < file.size() ? std::min(size, file.size() - open->position) : 0;
    // A full disk shows as a short count, not as an error. Writing 5 bytes at position 8 of a
    // 10-byte file with 2 free overwrites 2 and adds 2, so 4 is returned and no space is left.
    count = std::min(size, overwritten + *freeSpace_);
  }
  const std::size_t end = open->position + count;
  if (end > file.size()) {
    if (freeSpace_) *freeSpace_ -= end - file.size();
    file.resize(end);
  }
  if (count != 0) file.replace(open->position, count, bytes, count);
  open->position = end;
  return {count, DiskError::none};
}

DiskResult<std::int64_t> MemoryFileSystem::seek(DiskHandle handle, std::int64_t position) {
  if (DiskError error = injected(DiskOperation::seek); error != DiskError::none) return {0, error};
  Handle* open = handleOf(handle);
  if (open == nullptr || position < 0) return {0, DiskError::other};
  open->position = static_cast<std::size_t>(position);
  return {position, DiskError::none};
}

DiskStatus MemoryFileSystem::truncate(DiskHandle handle, std::int64_t position) {
  if (DiskError error = injected(DiskOperation::truncate); error != DiskError::none) return error;
  Handle* open = handleOf(handle);
  if (open == nullptr || open->access == DiskAccess::read || position < 0) {
    return DiskError::accessDenied;
  }
  if (open->file->nullDevice) return DiskError::none;
  open->file->bytes.resize(static_cast<std::size_t>(position));
  return DiskError::none;
}

DiskStatus MemoryFileSystem::lock(DiskHandle handle) {
  if (DiskError error = injected(DiskOperation::lock); error != DiskError::none) return error;
  Handle* open = handleOf(handle);
  if (open == nullptr) return DiskError::other;
  if (open->file->nullDevice) return DiskError::none;  // devices take no lock
  if (open->file->lockedElsewhere) return DiskError::sharingViolation;
  // A lock belongs to a handle and ends with it. Handles conflict only when they share an entry,
  // so a pending output never clashes with readers of the old file, and locking the same handle
  // twice succeeds.
  for (const auto& [number, other] : handles_) {
    if (number != handle && other.file == open->file && other.locked) {
      return DiskError::sharingViolation;
    }
  }
  open->locked = true;
  return DiskError::none;
}

DiskStatus MemoryFileSystem::close(DiskHandle handle) {
  // A planned fault is reported, but the handle is released all the same.
  const DiskError error = injected(DiskOperation::close);
  auto it = handles_.find(handle);
  if (it == handles_.end()) return error == DiskError::none ? DiskError::other : error;
  // Closing an output that was not committed drops it, leaving the old file as it was.
  if (it->second.pending) {
    discardOutput(handle);
  } else {
    handles_.erase(it);
  }
  return error;
}

}  // namespace quorvex
