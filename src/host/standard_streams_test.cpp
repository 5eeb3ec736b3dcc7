// Closed standard streams opened on the null device, each alone and all at
// once, in a child process so that the test's own streams stay open.
#include "host/standard_streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace quorvex {
namespace {

// In the child: returns 0 when every closed stream is now the null device,
// open the right way, and a file opened next takes none of their
// descriptors.
int checkInChild(const std::vector<int>& closed) {
  for (const int stream : closed) ::close(stream);
  if (!openClosedStandardStreams()) return 1;
  struct stat null {};
  if (::stat("/dev/null", &null) != 0) return 2;
  for (const int stream : closed) {
    struct stat status {};
    if (::fstat(stream, &status) != 0 || !S_ISCHR(status.st_mode) ||
        status.st_rdev != null.st_rdev) {
      return 3;
    }
    const int mode = ::fcntl(stream, F_GETFL) & O_ACCMODE;
    if (mode != (stream == STDIN_FILENO ? O_RDONLY : O_WRONLY)) return 4;
  }
  return ::open("/dev/null", O_RDONLY) > STDERR_FILENO ? 0 : 5;
}

TEST(StandardStreams, EachClosedOneIsOpenedOnTheNullDevice) {
  const std::vector<std::vector<int>> cases = {{0}, {1}, {2}, {0, 2}, {0, 1, 2}, {}};
  for (const std::vector<int>& closed : cases) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(checkInChild(closed));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "closed: " << closed.size() << " streams";
  }
}

}  // namespace
}  // namespace quorvex
