// The three standard streams of the process. One that a parent left closed
// (a daemon, a cron wrapper, `quorvex <&-`) would give its number to the
// next file the program opens: the log read as keystrokes, the stream of
// the scan written into a bulletin. Each closed one is opened on the null
// device before anything else, so that no file of the run takes its place.
#pragma once

namespace quorvex {

// Opens each closed standard stream on the null device: input for reading,
// output and error for writing. False when the null device cannot be
// opened (the run must not go on: a later file would take the number).
bool openClosedStandardStreams();

}  // namespace quorvex
