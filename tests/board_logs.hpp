// A small board's log that the whole-program fault tests share: four areas
// over two mail runs of the window of 04-07-1993 (one area without exports
// on the last day, one without any), a few hundred bytes of output.
#pragma once

#include <string>

namespace quorvex::testing {

inline const std::string smallBoardLog =
    "04-01-93 22:00 Mail run\r\n"
    "Messages exported : 12 in GENERAL\r\n"
    "Messages exported : 0 in NETMAIL\r\n"
    "Messages exported : 3 in SYSOP\r\n"
    "04-07-93 22:00 Mail run\r\n"
    "Messages exported : 5 in GENERAL\r\n"
    "Messages exported : 0 in NETMAIL\r\n"
    "Messages exported : 0 in TEST\r\n";

}  // namespace quorvex::testing
