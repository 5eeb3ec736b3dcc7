// Output files that have a name of their own while they are being written:
// a replacement on a file system without unnamed temporary files, and every
// replacement between its link and its rename. A signal from outside that
// ends the process removes them first, so that only an uncatchable kill
// can leave such a name behind. The table has a fixed size and the removal
// is async-signal-safe; the signals that end a run are blocked while a name
// is created or removed, so that no such name ever exists unlisted.
#pragma once

#include <csignal>

namespace quorvex {

// The catchable signals from outside that end a run.
inline constexpr int endingSignalsOfARun[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Blocks the signals that end a run for the lifetime of the object.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

// Lists the entry `name` of the directory open as `directoryFd` as
// unfinished. Returns the slot to pass to forgetUnfinished, or -1 when the
// table is full (the name is then left for the next run, as after a kill).
// Call it with the ending signals blocked, right after the name is created.
// It also makes those signals, where their action is still the default,
// remove the listed names before they end the process.
int listUnfinished(int directoryFd, const char* name);
// Unlists a name once it is removed or has become the output.
void forgetUnfinished(int slot);
// Removes every listed name. It is async-signal-safe, for the handlers of
// the ending signals (the console's, which replace the default ones).
void removeUnfinishedFiles();

}  // namespace quorvex
