// The next line of a text-line file as a text of its own, as the tests of
// the layers above the files read their lines one by one.
#pragma once

#include "disk/line_files.hpp"

namespace quorvex::testing {

inline Text nextLine(FileTable& files, int number, const Where& where = Where::current()) {
  Text line;
  files.readLineInto(number, line, where);
  return line;
}

}  // namespace quorvex::testing
