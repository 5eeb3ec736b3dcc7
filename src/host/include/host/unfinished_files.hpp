// The new files that have a name of their own while they are written (a
// replacement on a file system without unnamed files, and every replacement
// for the moment between its link and its rename): a signal from outside
// that ends the process removes them first, so that such a name is left
// behind only by a kill that cannot be caught. The table is fixed and the
// removal async-signal-safe; the signals that end a run are blocked while a
// name is made or taken away, so that no name exists unlisted.
#pragma once

#include <csignal>

namespace quorvex {

// The catchable signals from outside that end a run.
inline constexpr int endingSignalsOfARun[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Blocks the signals that end a run for its lifetime.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked();
  ~EndingSignalsBlocked();
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t previous_{};
};

// Lists the entry `name` of the directory `directory` as unfinished; the
// number to forget it by, or -1 when the table is full (the name is then
// left to the next run, as after a kill). Called with the ending signals
// blocked, right after the name is made. It also makes sure that those
// signals, where their action is still the default one, remove the listed
// names before they end the process.
int listUnfinished(int directory, const char* name);
// The name is gone or has become the output: no longer listed.
void forgetUnfinished(int number);
// Removes every listed name; async-signal-safe, for the handlers of the
// ending signals (the console's, which replace the default ones).
void removeUnfinishedFiles();

}  // namespace quorvex
