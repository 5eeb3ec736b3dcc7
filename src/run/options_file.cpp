// The options file, a line at a time through the option table.
#include "run/options_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "run/option_table.hpp"

namespace quorvex {
namespace {

// Blanks, tabs and the line's end (LF or CR LF) trimmed from both ends.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view blanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

// What is wrong with one line, or the empty string when it is a note or an
// option set.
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

// getline's buffer, given back however the reading ends.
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
  for (std::int64_t number = 1;; ++number) {
    errno = 0;
    const ssize_t length = ::getline(&line.bytes, &line.capacity, file);
    if (length < 0) break;
    std::string problem =
        takeLine(std::string_view(line.bytes, static_cast<std::size_t>(length)), options);
    if (!problem.empty()) {
      return std::string(fileName) + " line " + std::to_string(number) + ": " + problem;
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
