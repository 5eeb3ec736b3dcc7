// Reads the next line of a line file into a new string, for the tests of
// the layers above the line files, which read their lines one by one.
#pragma once

#include "disk/line_files.hpp"

namespace quorvex::testing {

inline Text nextLine(FileTable& files, int number, const Where& where = Where::current()) {
  Text line;
  files.readLineInto(number, line, where);
  return line;
}

}  // namespace quorvex::testing
