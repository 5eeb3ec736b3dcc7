// The read-ahead thread compared with what pread() returns at the same
// offsets: a file's blocks in order from any offset, the short last block
// and the empty one at the end, bytes appended after the end, a failing
// read, and the caller's signal mask left unchanged.
#include "host/block_reader.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace quorvex {
namespace {

constexpr std::size_t blockSize = 4096;

class BlockReading : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    path_ = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/qxblockXXXXXX";
    descriptor_ = ::mkstemp(path_.data());
    ASSERT_GE(descriptor_, 0);
  }
  void TearDown() override {
    ::close(descriptor_);
    ::unlink(path_.c_str());
  }
  void append(const std::string& bytes) const {
    ASSERT_EQ(::pwrite(descriptor_, bytes.data(), bytes.size(), ::lseek(descriptor_, 0, SEEK_END)),
              static_cast<ssize_t>(bytes.size()));
  }
  std::unique_ptr<BlockReader> reader(std::int64_t offset) const {
    return BlockReader::start(descriptor_, offset, blockSize, 4096);
  }

  std::string path_;
  int descriptor_ = -1;
};

std::string someBytes(std::size_t count) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7919) >> 3);
  return bytes;
}

TEST_F(BlockReading, BlocksComeInTheFilesOrderFromAnyOffset) {
  const std::string file = someBytes(3 * blockSize + 1234);
  append(file);
  for (std::size_t offset : {std::size_t{0}, std::size_t{1}, blockSize, file.size() - 1}) {
    auto blocks = reader(static_cast<std::int64_t>(offset));
    ASSERT_NE(blocks, nullptr);
    std::string read;
    for (;;) {
      const BlockReader::Block block = blocks->next();
      ASSERT_EQ(block.hostError, 0);
      if (block.bytes.empty()) break;
      ASSERT_LE(block.bytes.size(), blockSize);
      read += block.bytes;
    }
    EXPECT_EQ(read, file.substr(offset)) << "from " << offset;
    // The end again, then the bytes appended after it.
    EXPECT_TRUE(blocks->next().bytes.empty());
    append("more");
    EXPECT_EQ(blocks->next().bytes, "more");
    EXPECT_TRUE(blocks->next().bytes.empty());
    ASSERT_EQ(::ftruncate(descriptor_, static_cast<off_t>(file.size())), 0);
  }
}

// After a short block (the end of the file, for now) nothing is read until
// the next block is asked for, so that bytes the mail program appends in
// between show up in it instead of being missed by an empty read-ahead.
TEST_F(BlockReading, BytesAddedAfterAShortBlockAreInTheNextOne) {
  const std::string file = someBytes(blockSize + 100);
  append(file);
  auto blocks = reader(0);
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(blocks->next().bytes.size(), blockSize);
  EXPECT_EQ(blocks->next().bytes, file.substr(blockSize));
  // Gives a read-ahead time to happen, had the reader started one.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  append("added while the caller scanned");
  EXPECT_EQ(blocks->next().bytes, "added while the caller scanned");
}

TEST_F(BlockReading, AFailedReadGivesTheHostsErrorEachTime) {
  const int directory = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  {
    auto blocks = BlockReader::start(directory, 0, blockSize, 4096);
    ASSERT_NE(blocks, nullptr);
    for (int i = 0; i < 2; ++i) {
      const BlockReader::Block block = blocks->next();
      EXPECT_EQ(block.hostError, EISDIR);
      EXPECT_TRUE(block.bytes.empty());
    }
  }
  ::close(directory);
}

TEST_F(BlockReading, TheCallersSignalMaskStaysAsItWas) {
  sigset_t before;
  sigset_t after;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &before);
  auto blocks = reader(0);
  ::pthread_sigmask(SIG_SETMASK, nullptr, &after);
  for (int signal : {SIGINT, SIGTERM, SIGWINCH, SIGTSTP, SIGCONT}) {
    EXPECT_EQ(::sigismember(&before, signal), ::sigismember(&after, signal)) << signal;
  }
}

}  // namespace
}  // namespace quorvex
