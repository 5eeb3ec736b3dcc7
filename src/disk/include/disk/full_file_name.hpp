// The full file name of a path: the drive, the current directory in front of
// a relative path, then each part: one that names an existing entry of its
// directory is that entry, whatever its name; one that names nothing is
// checked and shaped to at most eight characters, a dot and three, and a
// file created under it gets that spelling. A last part named after a DOS
// device is that device: NUL the null device, the others unavailable. Full
// names are compared in upper case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "basic/failure.hpp"
#include "basic/text_ops.hpp"
#include "disk/file_system.hpp"

namespace quorvex {

// In bytes, the drive and every separator counted: as long as a path the
// host takes.
inline constexpr std::size_t maxFullNameLength = 4095;

// The last part of the full name of the null device, in any directory.
inline constexpr std::string_view nullDevicePart = "NUL";

// Fails the run with "Bad file name or number" for an empty path, "Device
// unavailable" for a drive other than C: (or one without a current
// directory) or a device other than NUL, and "Bad file name" for a path
// that breaks a rule of the parts or gives a full name too long.
Text fullFileName(std::string_view path, FileSystem& disk, const Where& where = Where::current());

// Whether a full name (as fullFileName gives it) is the null device: reading
// it gives nothing, writing to it keeps nothing.
bool namesNullDevice(std::string_view fullName);

// The form in which two full names are compared.
Text comparableName(std::string_view fullName);

// Two names that differ at most in the case of their letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The entry of a directory that a part of a path names: the one spelled
// exactly so, otherwise the first in byte order of those that differ from
// it only in case. The entries are offered one at a time, in any order.
class EntryLookup {
 public:
  explicit EntryLookup(std::string_view part) : part_(part) {}
  // False once the exact spelling was offered: no later entry changes the
  // answer.
  bool offer(std::string_view entry);
  const std::optional<std::string>& found() const { return found_; }

 private:
  std::string_view part_;
  std::optional<std::string> found_;
  bool exact_ = false;
};

// The same over a list of entries.
template <typename Entries>
std::optional<std::string> entryNamed(std::string_view part, const Entries& entries) {
  EntryLookup lookup(part);
  for (const auto& entry : entries) {
    if (!lookup.offer(entry)) break;
  }
  return lookup.found();
}

// The non-empty parts of a full name after its "C:"; false for a name on
// another drive.
bool splitFullName(std::string_view fullName, std::vector<std::string>& parts);

}  // namespace quorvex
