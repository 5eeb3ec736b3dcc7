// What every file system shares: the plain host path of a full name.
#include "disk/file_system.hpp"

namespace quorvex {

std::string FileSystem::hostPath(std::string_view fullName) {
  // Past the drive, every separator becomes "/".
  std::string_view rest = fullName;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  std::string path;
  path.reserve(rest.size() + 1);
  if (rest.empty() || (rest.front() != '\\' && rest.front() != '/')) path.push_back('/');
  for (char c : rest) path.push_back(c == '\\' ? '/' : c);
  return path;
}

}  // namespace quorvex
