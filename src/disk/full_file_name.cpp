// Building full file names: resolving the parts of a path against the
// current directory and the disk, recognising device names, and shaping
// names to 8.3.
#include "disk/full_file_name.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvex {
namespace {

struct NamePart {
  char separator;
  std::string name;
};

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

// The longest name a Linux file system accepts for one part.
constexpr std::size_t longestPart = 255;

// Whether a part that names no existing entry is acceptable as a Linux
// name: not too long, with no control byte and no wildcard.
bool mayBeLinuxName(std::string_view part) {
  if (part.size() > longestPart) return false;
  for (char c : part) {
    if (static_cast<unsigned char>(c) < 32 || c == '*' || c == '?') return false;
  }
  return true;
}

bool breaksDosRules(unsigned char c) {
  if (c < 32) return true;
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
    case '*':
    case '?':
      return true;
    default:
      return false;
  }
}

// The DOS form of a part, eight characters, a dot and three, as a board
// moved over from DOS has named its files ('BULLETIN1' becomes
// 'BULLETIN.1'); nullopt when the part is not a valid DOS name.
std::optional<std::string> dosShapeOf(std::string_view written) {
  if (!written.empty() && written.front() == '.') return std::nullopt;
  int dots = 0;
  for (char c : written) {
    if (breaksDosRules(static_cast<unsigned char>(c))) return std::nullopt;
    if (c == '.') ++dots;
  }
  if (dots > 1) return std::nullopt;
  std::string shaped(written);
  // More than eight characters before the dot (or with no dot at all).
  if (std::min(shaped.find('.'), shaped.size()) > 8) {
    if (dots != 0) return std::nullopt;  // the inserted dot would make the later one a second dot
    shaped.insert(8, 1, '.');
  }
  if (std::size_t dot = shaped.find('.'); dot != std::string::npos && shaped.size() > dot + 4) {
    shaped.resize(dot + 4);
  }
  return shaped;
}

// Joins the parts behind the drive; no parts give "C:\\" alone.
Text joinParts(const std::vector<NamePart>& parts) {
  Text full = "C:";
  for (const NamePart& part : parts) {
    full += part.separator;
    full += part.name;
  }
  if (parts.empty()) full += '\\';
  return full;
}

enum class Device : std::uint8_t { none, null, unavailable };

// A DOS device is named by the part before the dot, in any directory.
Device deviceOf(std::string_view part) {
  const std::string_view base = part.substr(0, part.find('.'));
  if (sameIgnoringCase(base, nullDevicePart)) return Device::null;
  static constexpr std::string_view unavailable[] = {"CON",  "AUX",  "PRN",  "COM1", "COM2",
                                                     "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (std::string_view name : unavailable) {
    if (sameIgnoringCase(base, name)) return Device::unavailable;
  }
  return Device::none;
}

void appendPart(std::vector<NamePart>& parts, char separator, std::string_view written,
                FileSystem& disk, const Where& where) {
  if (written == ".") return;
  if (written == "..") {
    if (parts.empty()) failRun(FailureCode::badFileName, where);
    parts.pop_back();
    return;
  }
  // A part matches the entry found under the name as written, whatever that
  // entry's own spelling; failing that, the entry under its DOS form, when
  // there is one; failing that, the name stays as written, for a file to
  // be created under it.
  auto names = [&](std::string_view name) {
    parts.push_back(NamePart{separator, std::string(name)});
    const Text candidate = joinParts(parts);
    parts.pop_back();
    return candidate.size() <= maxFullNameLength && disk.hasEntry(candidate);
  };
  NamePart part{separator, std::string(written)};
  if (!written.empty() && !names(written)) {
    const std::optional<std::string> shaped = dosShapeOf(written);
    if (shaped && *shaped != written && names(*shaped)) {
      part.name = *shaped;
    } else if (!mayBeLinuxName(written)) {
      failRun(FailureCode::badFileName, where);
    }
  }
  parts.push_back(std::move(part));
}

}  // namespace

Text fullFileName(std::string_view path, FileSystem& disk, const Where& where) {
  if (path.empty()) failRun(FailureCode::badFileNameOrNumber, where);
  char drive = 'C';
  if (path.size() >= 2 && path[1] == ':') {
    drive = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 32) : path[0];
    path.remove_prefix(2);
  }
  if (drive != 'C') failRun(FailureCode::deviceUnavailable, where);

  std::vector<NamePart> parts;
  char separator = '\\';
  if (path.empty() || !isSeparator(path.front())) {
    std::optional<std::string> current = disk.currentDirectory();
    if (!current) failRun(FailureCode::deviceUnavailable, where);
    // The current directory is used as the system reports it.
    std::string_view rest = *current;
    while (!rest.empty()) {
      std::size_t end = std::min(rest.find('\\'), rest.size());
      if (end != 0) parts.push_back(NamePart{'\\', std::string(rest.substr(0, end))});
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  } else {
    separator = path.front();
    path.remove_prefix(1);
  }
  for (;;) {
    std::size_t end = 0;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    const bool last = end == path.size();
    appendPart(parts, separator, path.substr(0, end), disk, where);
    if (last) break;
    separator = path[end];
    path.remove_prefix(end + 1);
  }

  // The last part of the name, once "." and ".." are resolved, may be a
  // device ("PRN\." is the printer).
  if (!parts.empty()) {
    switch (deviceOf(parts.back().name)) {
      case Device::null:
        parts.back().name = std::string(nullDevicePart);
        break;
      case Device::unavailable:
        failRun(FailureCode::deviceUnavailable, where);
      case Device::none:
        break;
    }
  }
  Text full = joinParts(parts);
  if (full.size() > maxFullNameLength) failRun(FailureCode::badFileName, where);
  return full;
}

bool namesNullDevice(std::string_view fullName) {
  const std::size_t cut = fullName.find_last_of("\\/");
  return cut != std::string_view::npos &&
         sameIgnoringCase(fullName.substr(cut + 1), nullDevicePart);
}

Text comparableName(std::string_view fullName) {
  return upperCase(fullName);
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperLetter(a[i]) != upperLetter(b[i])) return false;
  }
  return true;
}

bool EntryLookup::offer(std::string_view entry) {
  if (entry == part_) {
    found_ = std::string(entry);
    exact_ = true;
    return false;
  }
  if (!exact_ && sameIgnoringCase(entry, part_) && (!found_ || entry < *found_)) {
    found_ = std::string(entry);
  }
  return true;
}

bool splitFullName(std::string_view fullName, std::vector<std::string>& parts) {
  if (fullName.size() < 2 || upperLetter(fullName[0]) != 'C' || fullName[1] != ':') return false;
  fullName.remove_prefix(2);
  std::string part;
  for (char c : fullName) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return true;
}

}  // namespace quorvex
