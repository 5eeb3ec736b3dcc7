// Opens closed standard streams on the null device.
#include "host/standard_streams.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvex {

bool openClosedStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (::fcntl(stream, F_GETFD) >= 0 || errno != EBADF) continue;
    // open returns the lowest free descriptor, which is this one when those
    // below it are open.
    const int opened = ::open("/dev/null", stream == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened < 0) return false;
    if (opened != stream) {
      const int placed = ::dup2(opened, stream);
      ::close(opened);
      if (placed != stream) return false;
    }
  }
  return true;
}

}  // namespace quorvex
