// The three standard streams of the process. If a parent left one closed
// (a daemon, a cron wrapper, `quorvex <&-`), the next file the program
// opens would get its file descriptor: the log would be read as
// keystrokes, or the scan's output written into a bulletin. Each closed
// stream is therefore opened on the null device before anything else, so
// that no file of the run takes its place.
#pragma once

namespace quorvex {

// Opens each closed standard stream on the null device: input for reading,
// output and error for writing. Returns false when the null device cannot
// be opened; the run must then stop, since a later file would take the
// descriptor.
bool openClosedStandardStreams();

}  // namespace quorvex
