// The full file name of a path: the drive, the current directory in front of
// a relative path, every part checked and shaped to at most eight characters,
// a dot and three. The name keeps the spelling of the path (a file that is
// created gets it); full names are compared in upper case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "basic/failure.hpp"
#include "basic/text_ops.hpp"
#include "disk/file_system.hpp"

namespace quorvex {

inline constexpr std::size_t maxFullNameLength = 129;

// Fails the run with "Bad file name or number" for an empty path, "Device
// unavailable" for a drive other than C: (or one without a current
// directory) and "Bad file name" for a path that breaks a rule of the parts.
Text fullFileName(std::string_view path, FileSystem& disk, const Where& where = Where::current());

// The form in which two full names are compared.
Text comparableName(std::string_view fullName);

// Two names that differ at most in the case of their letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// The non-empty parts of a full name after its "C:"; false for a name on
// another drive.
bool splitFullName(std::string_view fullName, std::vector<std::string>& parts);

}  // namespace quorvex
