// A library that whole-program tests preload into the program to hold it at
// a chosen step long enough for something to happen there (a signal from
// another process, a rotation of its log), without changing what it does.
// Each hold is requested through environment variables of the program:
//   QUORVEX_TEST_SLOW_READS_MS   each read of a regular file of 1 MiB or more
//                                (the log, not the configuration) waits this
//                                many milliseconds;
//   QUORVEX_TEST_SLOW_WRITES_MS  each write to a regular file waits this many
//                                milliseconds;
//   QUORVEX_TEST_NO_UNNAMED_FILES  O_TMPFILE is refused, as a file system
//                                without unnamed files refuses it;
//   QUORVEX_TEST_HOLD_PATHS, QUORVEX_TEST_HOLD_AT, QUORVEX_TEST_HOLD_HANDSHAKE
//                                the program stops before its Nth step (N in
//                                HOLD_AT, counting from 1) on a path that
//                                matches the glob HOLD_PATHS ('*' matches '/'
//                                too) and waits there for the test.
//
// The steps counted, in the order the program takes them in any of its
// threads, are: listing a directory (opendir, fdopendir), looking up an
// entry by name (stat, lstat, fstatat; consecutive lookups of the same
// entry count once, since resolving a path looks it up repeatedly), opening
// a file (open, openat; not a directory) and each read of an open file
// (read, pread). Paths are full paths: an open file is named by its current
// path, a listing by its directory's path followed by '/' (the directory's
// entries).
//
// At the hold the program writes a line naming the step ("open
// /path/to/file") to the FIFO `held` in the HOLD_HANDSHAKE directory, then
// waits until the test writes a line to the FIFO `released` there. The file
// `steps` there holds the number of steps counted so far, so that a test
// can learn how many a whole run takes. The test opens `held` for reading
// before the program starts, and the program opens `released` before it
// writes to `held`, so neither side waits for the other to open a FIFO.
//
// The library is built without the sanitizers, so that it can be loaded
// before their runtime, and without the fortified inline forms of the C
// library's functions, which would clash with the definitions here.
#undef _FORTIFY_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// The integer value of an environment variable, 0 when it is unset.
long integerOf(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr ? std::strtol(value, nullptr, 10) : 0;
}

void holdFor(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// Whether the file descriptor is a regular file of at least `atLeast` bytes.
bool regularFile(int fd, off_t atLeast) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= atLeast;
}

constexpr off_t largeFile = off_t{1024} * 1024;

template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using OpenatCall = int (*)(int, const char*, int, ...);
using ReadCall = ssize_t (*)(int, void*, size_t);

OpenatCall realOpenat() {
  static const auto real = next<OpenatCall>("openat64");
  return real;
}

ReadCall realRead() {
  static const auto real = next<ReadCall>("read");
  return real;
}

// The hold at the Nth step on a matching path, as the environment variables
// request it.
struct StepHold {
  const char* pattern = std::getenv("QUORVEX_TEST_HOLD_PATHS");
  const char* handshake = std::getenv("QUORVEX_TEST_HOLD_HANDSHAKE");
  long at = integerOf("QUORVEX_TEST_HOLD_AT");
  std::mutex mutex;
  long steps = 0;
  std::string lastStep;  // the kind and path of the step counted last

  bool asked() const { return pattern != nullptr && handshake != nullptr && at > 0; }
};

StepHold& stepHold() {
  static StepHold hold;
  return hold;
}

// The path that a descriptor is open on now; empty when there is none.
std::string pathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// The full path of a name relative to a directory's descriptor.
std::string pathAt(int directory, const char* name) {
  if (name[0] == '/') return name;
  std::string base;
  if (directory == AT_FDCWD) {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) base = cwd;
  } else {
    base = pathOf(directory);
  }
  if (name[0] == '\0' || std::strcmp(name, ".") == 0) return base;
  return base + "/" + name;
}

// The steps counted so far, kept in the file `steps` of the handshake
// directory at every step, however the program ends.
void countSteps(const std::string& directory, long steps) {
  static const int file = realOpenat()(AT_FDCWD, (directory + "/steps").c_str(),
                                       O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  static const auto realPwrite = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  char text[32];
  const int length = std::snprintf(text, sizeof text, "%020ld\n", steps);
  if (file >= 0 && length > 0) (void)!realPwrite(file, text, static_cast<size_t>(length), 0);
}

// Waits for the test when this step is the one to hold, keeping the errno
// of the program's call.
void stepOn(const char* kind, const std::string& path) {
  StepHold& hold = stepHold();
  if (path.empty() || ::fnmatch(hold.pattern, path.c_str(), 0) != 0) return;
  const int savedErrno = errno;
  const std::string directory = hold.handshake;
  const std::string line = std::string(kind) + " " + path + "\n";
  long step = 0;
  {
    const std::lock_guard<std::mutex> lock(hold.mutex);
    if (std::strcmp(kind, "stat") == 0 && line == hold.lastStep) {
      errno = savedErrno;
      return;
    }
    hold.lastStep = line;
    step = ++hold.steps;
    countSteps(directory, step);
  }
  if (step != hold.at) {
    errno = savedErrno;
    return;
  }
  const int released =
      realOpenat()(AT_FDCWD, (directory + "/released").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  const int held =
      realOpenat()(AT_FDCWD, (directory + "/held").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (released >= 0 && held >= 0) {
    static const auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
    (void)!realWrite(held, line.data(), line.size());
    ::close(held);
    pollfd watched{released, POLLIN, 0};
    while (::poll(&watched, 1, -1) < 0 && errno == EINTR) {
    }
    char answer[16];
    (void)!realRead()(released, answer, sizeof answer);
  } else if (held >= 0) {
    ::close(held);
  }
  if (released >= 0) ::close(released);
  errno = savedErrno;
}

void stepOnPath(const char* kind, int directory, const char* name) {
  if (stepHold().asked() && name != nullptr) stepOn(kind, pathAt(directory, name));
}

void stepOnFile(const char* kind, int fd) {
  if (stepHold().asked()) stepOn(kind, pathOf(fd));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buffer, size_t size) {
  static const long slow = integerOf("QUORVEX_TEST_SLOW_READS_MS");
  if (slow > 0 && regularFile(fd, largeFile)) holdFor(slow);
  stepOnFile("read", fd);
  return realRead()(fd, buffer, size);
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const auto real = next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  static const long slow = integerOf("QUORVEX_TEST_SLOW_READS_MS");
  if (slow > 0 && regularFile(fd, largeFile)) holdFor(slow);
  stepOnFile("read", fd);
  return real(fd, buffer, size, offset);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  return pread64(fd, buffer, size, offset);
}

ssize_t write(int fd, const void* bytes, size_t size) {
  static const auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  static const long slow = integerOf("QUORVEX_TEST_SLOW_WRITES_MS");
  if (slow > 0 && regularFile(fd, 0)) holdFor(slow);
  return real(fd, bytes, size);
}

// Both forms of the call take a mode argument only when the flags need one.
#define MODE_OF_OPENING(flags, mode)                                \
  if (((flags)&O_CREAT) != 0 || ((flags)&O_TMPFILE) == O_TMPFILE) { \
    va_list arguments;                                              \
    va_start(arguments, flags);                                     \
    (mode) = static_cast<mode_t>(va_arg(arguments, unsigned int));  \
    va_end(arguments);                                              \
  }

int openat64(int directory, const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF_OPENING(flags, mode)
  if ((flags & O_TMPFILE) == O_TMPFILE && std::getenv("QUORVEX_TEST_NO_UNNAMED_FILES") != nullptr) {
    errno = EOPNOTSUPP;
    return -1;
  }
  if ((flags & (O_DIRECTORY | O_PATH)) == 0) stepOnPath("open", directory, path);
  return realOpenat()(directory, path, flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF_OPENING(flags, mode)
  return openat64(directory, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF_OPENING(flags, mode)
  return openat64(AT_FDCWD, path, flags, mode);
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  MODE_OF_OPENING(flags, mode)
  return openat64(AT_FDCWD, path, flags, mode);
}

// The forms that a build with _FORTIFY_SOURCE calls when the flags are not
// known at compile time and no mode is given.
int __openat_2(int directory, const char* path, int flags) {
  return openat64(directory, path, flags);
}

int __openat64_2(int directory, const char* path, int flags) {
  return openat64(directory, path, flags);
}

int __open_2(const char* path, int flags) {
  return openat64(AT_FDCWD, path, flags);
}

int __open64_2(const char* path, int flags) {
  return openat64(AT_FDCWD, path, flags);
}

DIR* opendir(const char* path) {
  static const auto real = next<DIR* (*)(const char*)>("opendir");
  if (stepHold().asked()) stepOn("list", pathAt(AT_FDCWD, path) + "/");
  return real(path);
}

DIR* fdopendir(int fd) {
  static const auto real = next<DIR* (*)(int)>("fdopendir");
  if (stepHold().asked()) stepOn("list", pathOf(fd) + "/");
  return real(fd);
}

int fstatat64(int directory, const char* path, struct stat64* status, int flags) {
  static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
  stepOnPath("stat", directory, path);
  return real(directory, path, status, flags);
}

// struct stat and struct stat64 have the same layout on the 64-bit hosts
// the tests run on.
int fstatat(int directory, const char* path, struct stat* status, int flags) {
  return fstatat64(directory, path, reinterpret_cast<struct stat64*>(status), flags);
}

int stat64(const char* path, struct stat64* status) {
  return fstatat64(AT_FDCWD, path, status, 0);
}

int stat(const char* path, struct stat* status) {
  return fstatat(AT_FDCWD, path, status, 0);
}

int lstat64(const char* path, struct stat64* status) {
  return fstatat64(AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW);
}

int lstat(const char* path, struct stat* status) {
  return fstatat(AT_FDCWD, path, status, AT_SYMLINK_NOFOLLOW);
}

}  // extern "C"
