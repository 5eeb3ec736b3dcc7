// Working out full file names.
#include "disk/full_file_name.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace quorvex {
namespace {

struct NamePart {
  char separator;
  std::string text;
};

bool isSeparator(char c) {
  return c == '\\' || c == '/';
}

bool isForbiddenInPart(unsigned char c) {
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

// Checks a written part and shapes it to 8.3; false when it breaks a rule.
bool shapePart(std::string_view written, std::string& shaped) {
  if (!written.empty() && written.front() == '.') return false;
  int dots = 0;
  for (char c : written) {
    if (isForbiddenInPart(static_cast<unsigned char>(c))) return false;
    if (c == '.') ++dots;
  }
  if (dots > 1) return false;
  shaped.assign(written);
  // A name of more than eight characters before its dot (or without one).
  if (std::min(shaped.find('.'), shaped.size()) > 8) {
    if (dots != 0) return false;  // the inserted dot makes the later one a second dot
    shaped.insert(8, 1, '.');
  }
  if (std::size_t dot = shaped.find('.'); dot != std::string::npos && shaped.size() > dot + 4) {
    shaped.resize(dot + 4);
  }
  return true;
}

void appendPart(std::vector<NamePart>& parts, char separator, std::string_view written,
                const Where& where) {
  if (written == ".") return;
  if (written == "..") {
    if (parts.empty()) failRun(FailureCode::badFileName, where);
    parts.pop_back();
    return;
  }
  NamePart part{separator, {}};
  if (!shapePart(written, part.text)) failRun(FailureCode::badFileName, where);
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
    // The current directory is taken as the system gives it.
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
    appendPart(parts, separator, path.substr(0, end), where);
    if (end == path.size()) break;
    separator = path[end];
    path.remove_prefix(end + 1);
  }

  Text full = "C:";
  for (const NamePart& part : parts) {
    full += part.separator;
    full += part.text;
  }
  if (parts.empty()) full += '\\';
  if (full.size() > maxFullNameLength) failRun(FailureCode::badFileName, where);
  return full;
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
