// The table of unfinished named output files, and their removal when a
// signal ends the run.
#include "host/unfinished_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

namespace quorvex {
namespace {

struct Unfinished {
  volatile std::sig_atomic_t listed = 0;
  int directory = -1;
  char name[256] = {};
};
// A run has at most one output open at a time; the extra slots serve the
// tests.
Unfinished unfinished[16];

extern "C" void removeAndEnd(int signalNumber) {
  removeUnfinishedFiles();
  std::signal(signalNumber, SIG_DFL);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signalNumber);
  sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  std::raise(signalNumber);
}

// Where no one else handles an ending signal, the names are removed before
// its default action. An ignored signal stays ignored, and another handler
// (the console's) calls removeUnfinishedFiles itself.
void removeOnEndingSignals() {
  for (const int number : endingSignalsOfARun) {
    struct sigaction previous {};
    if (sigaction(number, nullptr, &previous) != 0) continue;
    if ((previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = removeAndEnd;
    sigemptyset(&action.sa_mask);
    for (const int other : endingSignalsOfARun) sigaddset(&action.sa_mask, other);
    sigaction(number, &action, nullptr);
  }
}

}  // namespace

EndingSignalsBlocked::EndingSignalsBlocked() {
  sigset_t blocked;
  sigemptyset(&blocked);
  for (const int number : endingSignalsOfARun) sigaddset(&blocked, number);
  pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
}

EndingSignalsBlocked::~EndingSignalsBlocked() {
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

int listUnfinished(int directoryFd, const char* name) {
  removeOnEndingSignals();
  if (std::strlen(name) >= sizeof unfinished[0].name) return -1;
  for (std::size_t i = 0; i < std::size(unfinished); ++i) {
    Unfinished& entry = unfinished[i];
    if (entry.listed != 0) continue;
    entry.directory = directoryFd;
    std::strcpy(entry.name, name);
    entry.listed = 1;
    return static_cast<int>(i);
  }
  return -1;
}

void forgetUnfinished(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < std::size(unfinished)) {
    unfinished[slot].listed = 0;
  }
}

void removeUnfinishedFiles() {
  for (Unfinished& entry : unfinished) {
    if (entry.listed != 0) ::unlinkat(entry.directory, entry.name, 0);
  }
}

}  // namespace quorvex
