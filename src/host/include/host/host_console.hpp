// The console of a real run. Standard output is drawn as the screen when it
// is a terminal that TERM names (other than "dumb"), and is a buffered
// stream otherwise; keys come from standard input and the date from the
// host's local clock. The terminal's modes are restored when this object is
// destroyed and on every signal that ends the process (faults and aborts
// included); a stop restores them until the process continues.
#pragma once

#include <memory>

#include "screen/console.hpp"

namespace quorvex {

class HostConsole {
 public:
  // quiet: when standard output is not a terminal, the stream it would get
  // is discarded instead; a terminal is drawn on as usual.
  explicit HostConsole(bool quiet = false);
  ~HostConsole();
  HostConsole(const HostConsole&) = delete;
  HostConsole& operator=(const HostConsole&) = delete;

  Console& console() { return *console_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  std::unique_ptr<Console> console_;
};

}  // namespace quorvex
