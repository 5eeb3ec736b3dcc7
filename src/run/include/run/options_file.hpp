// The options a board keeps in a file, so that a cron line or a unit need
// not carry them: quorvex.conf in the run's directory, or the file that
// --options names. Each line holds one option, by its long name without
// the dashes: "name = value", or the name alone for an option that takes
// no value; blank lines and lines that begin with '#' are comments. The
// names and what they set come from the option table, as the command
// line's do; only exact names are accepted, no abbreviations. The first
// faulty line refuses the run, as a faulty command line does.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "run/run_options.hpp"

namespace quorvex {

inline constexpr std::string_view optionsFileName = "quorvex.conf";

// Reads the file's lines into options. Returns the problem of the first
// faulty line ("quorvex.conf line 3: unknown option 'htm'") or of a file
// that cannot be read, else the empty string.
std::string readOptionsFile(std::FILE* file, std::string_view fileName, RunOptions& options);

// The problem of an options file that cannot be opened, with the system's
// reason.
std::string unopenableOptionsFile(std::string_view fileName, int hostError);

}  // namespace quorvex
