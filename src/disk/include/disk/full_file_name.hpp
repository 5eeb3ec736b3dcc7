// The full file name of a path: the drive, the current directory in front of
// a relative path, then each part: one that names an existing entry of its
// directory is that entry, whatever its name; one that names nothing is
// checked and shaped to at most eight characters, a dot and three, and a
// file created under it gets that spelling. A last part named after a DOS
// device is that device: NUL the null device, the others unavailable. Full
// names are compared in upper case.
#pragma once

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

// The non-empty parts of a full name after its "C:"; false for a name on
// another drive.
bool splitFullName(std::string_view fullName, std::vector<std::string>& parts);

}  // namespace quorvex
