// The full file name of a path: the drive, then the current directory in
// front of a relative path, then each part. A part that names an existing
// entry of its directory becomes that entry, whatever its spelling; a part
// that names nothing is checked and shaped to at most eight characters, a
// dot and three, and a file created under it gets that spelling. A last
// part named after a DOS device is that device: NUL is the null device, the
// others are unavailable. Full names are compared in upper case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/failure.hpp"
#include "basic/text_ops.hpp"
#include "disk/file_system.hpp"

namespace quorvex {

// The longest full name in bytes, counting the drive and every separator:
// the longest path the host accepts.
inline constexpr std::size_t maxFullNameLength = 4095;

// The last part of the full name of the null device, in any directory.
inline constexpr std::string_view nullDevicePart = "NUL";

// Fails the run with "Bad file name or number" for an empty path, "Device
// unavailable" for a drive other than C: (or one without a current
// directory) or a device other than NUL, and "Bad file name" for a path
// that breaks a rule of the parts or gives a full name too long.
Text fullFileName(std::string_view path, FileSystem& disk, const Where& where = Where::current());

// Whether a full name (as fullFileName returns it) is the null device, from
// which reads return nothing and to which writes are discarded.
bool namesNullDevice(std::string_view fullName);

// The form in which two full names are compared.
Text comparableName(std::string_view fullName);

// Whether two names differ at most in the case of their letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// Finds the directory entry that a part of a path names: the one with the
// exact spelling, otherwise the first in byte order of those that differ
// from it only in case. The caller offers the entries one at a time, in
// any order.
class EntryLookup {
 public:
  explicit EntryLookup(std::string_view part) : part_(part) {}
  // Returns false once the exact spelling has been offered, since no later
  // entry can change the answer.
  bool offer(std::string_view entry);
  const std::optional<std::string>& found() const { return found_; }

 private:
  std::string_view part_;
  std::optional<std::string> found_;
  bool exact_ = false;
};

// The same lookup over a list of entries.
template <typename Entries>
std::optional<std::string> entryNamed(std::string_view part, const Entries& entries) {
  EntryLookup lookup(part);
  for (const auto& entry : entries) {
    if (!lookup.offer(entry)) break;
  }
  return lookup.found();
}

// Splits a full name after its "C:" into its non-empty parts; returns false
// for a name on another drive.
bool splitFullName(std::string_view fullName, std::vector<std::string>& parts);

}  // namespace quorvex
