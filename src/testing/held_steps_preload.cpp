// A library that whole-program tests preload into the program to hold it in
// a chosen step long enough for something to happen there (a signal from
// outside), without changing what it does. Each hold is asked for by an
// environment variable of the program:
//   QUORVEX_TEST_SLOW_READS_MS   each read of a regular file of 1 MiB or more
//                                (the log, not the configuration) waits so long;
//   QUORVEX_TEST_SLOW_WRITES_MS  each write to a regular file waits so long;
//   QUORVEX_TEST_NO_UNNAMED_FILES  O_TMPFILE is refused as a file system
//                                without unnamed files refuses it.
// Built without the sanitizers, so that it can come before their runtime,
// and without the fortified inline forms of read and pread in the C
// library's headers, which would clash with the definitions here.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {

long millisecondsOf(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

void holdFor(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Whether the descriptor is a regular file of at least the size.
bool regularFile(int fd, off_t atLeast) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= atLeast;
}

constexpr off_t largeFile = off_t{1024} * 1024;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
  static const auto real = next<ssize_t (*)(int, void*, size_t)>("read");
  static const long slow = millisecondsOf("QUORVEX_TEST_SLOW_READS_MS");
  if (slow > 0 && regularFile(fd, largeFile)) holdFor(slow);
  return real(fd, buffer, size);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  static const long slow = millisecondsOf("QUORVEX_TEST_SLOW_READS_MS");
  if (slow > 0 && regularFile(fd, largeFile)) holdFor(slow);
  return real(fd, buffer, size, offset);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return pread64(fd, buffer, size, offset);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  static const long slow = millisecondsOf("QUORVEX_TEST_SLOW_WRITES_MS");
  if (slow > 0 && regularFile(fd, 0)) holdFor(slow);
  return real(fd, bytes, size);
}

// Both names of the call take the mode only when the flags ask for one.
#define MODE_OF_OPENING(flags, mode)                                \
  if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) { \
    va_list arguments;                                              \
    va_start(arguments, flags);                                     \
    (mode) = static_cast<mode_t>(va_arg(arguments, unsigned int));  \
    va_end(arguments);                                              \
  }

int openat64(int directory, const char* path, int flags, ...) {
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
  mode_t mode = 0;
  MODE_OF_OPENING(flags, mode)
  if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("QUORVEX_TEST_NO_UNNAMED_FILES") != nullptr) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return real(directory, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF_OPENING(flags, mode)
  return openat64(directory, path, flags, mode);
}

}  // extern "C"
