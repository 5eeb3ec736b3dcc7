// The options file, read a line at a time, each line applied through the
// option table.
#include "run/options_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "run/option_table.hpp"

namespace quorvex {
namespace {

// The part without blanks, tabs and the line's end (LF or CR LF) at either
// end.
std::string_view trimmed(std::string_view part) {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t first = part.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = part.find_last_not_of(blanks);
  return part.substr(first, last - first + 1);
}

// Applies one line to options. Returns what is wrong with the line, or the
// empty string for a comment, a blank line or an option that was set.
std::string takeLine(std::string_view line, RunOptions& options) {
  line = trimmed(line);
  if (line.empty() || line.front() == '#') return {};
  const std::size_t equals = line.find('=');
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view name = trimmed(line.substr(0, equals));
  const std::string_view value = hasValue ? trimmed(line.substr(equals + 1)) : std::string_view();
  const std::string shown(name);
  if (name.empty()) return "no option named before '='";
  const OptionRow* row = optionNamed(name);
  if (row == nullptr) return "unknown option '" + shown + "'";
  if (row->kind != OptionKind::setting) {
    return "option '" + shown + "' cannot be given in an options file";
  }
  if (!row->takesValue() && hasValue) return "option '" + shown + "' takes no value";
  if (row->takesValue() && !hasValue) return "option '" + shown + "' needs a value";
  if (row->takesValue() && value.empty()) {
    return "option '" + shown + "' needs a value, not an empty one";
  }
  std::string problem;
  row->set(*row, shown, value, options, problem);
  return problem;
}

// getline's buffer, freed however the reading ends.
struct LineBuffer {
  char* bytes = nullptr;
  std::size_t capacity = 0;
  LineBuffer() = default;
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;
  ~LineBuffer() { std::free(bytes); }
};

}  // namespace

std::string readOptionsFile(std::FILE* file, std::string_view fileName, RunOptions& options) {
  LineBuffer line;
  for (std::int64_t lineNumber = 1;; ++lineNumber) {
    errno = 0;
    const ssize_t length = ::getline(&line.bytes, &line.capacity, file);
    if (length < 0) break;
    std::string problem =
        takeLine(std::string_view(line.bytes, static_cast<std::size_t>(length)), options);
    if (!problem.empty()) {
      return std::string(fileName) + " line " + std::to_string(lineNumber) + ": " + problem;
    }
  }
  if (std::ferror(file) != 0) {
    return std::string(fileName) + ": cannot be read: " + std::strerror(errno != 0 ? errno : EIO);
  }
  return {};
}

std::string unopenableOptionsFile(std::string_view fileName, int hostError) {
  return std::string(fileName) + ": cannot be opened: " + std::strerror(hostError);
}

}  // namespace quorvex
