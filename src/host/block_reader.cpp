// The read-ahead thread of an input file. It blocks every signal, so that
// the terminal's signals reach the main thread, and reads with pread(), so
// that the descriptor's offset never moves under the caller.
#include "host/block_reader.hpp"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <system_error>

namespace quorvex {

void FreeAlignedBlock::operator()(char* block) const {
  std::free(block);
}

AlignedBlock alignedBlock(std::size_t size, std::size_t alignment) {
  AlignedBlock block(static_cast<char*>(std::aligned_alloc(alignment, size)));
  if (!block) throw std::bad_alloc();
  return block;
}

bool BlockReader::worthAThread() {
  cpu_set_t processors;
  CPU_ZERO(&processors);
  return ::sched_getaffinity(0, sizeof processors, &processors) == 0 && CPU_COUNT(&processors) >= 2;
}

std::unique_ptr<BlockReader> BlockReader::start(int descriptor, std::int64_t offset,
                                                std::size_t blockSize, std::size_t alignment) {
  // A new thread inherits the signal mask of the thread that starts it, so
  // block every signal while starting it and restore the mask on every path.
  struct AllSignalsBlocked {
    AllSignalsBlocked() {
      sigset_t all;
      ::sigfillset(&all);
      ::pthread_sigmask(SIG_SETMASK, &all, &before);
    }
    ~AllSignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    AllSignalsBlocked(const AllSignalsBlocked&) = delete;
    AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;
    sigset_t before{};
  };
  const AllSignalsBlocked blocked;
  try {
    return std::unique_ptr<BlockReader>(new BlockReader(descriptor, offset, blockSize, alignment));
  } catch (const std::system_error&) {
    return nullptr;  // no thread available: the caller reads for itself
  }
}

BlockReader::BlockReader(int descriptor, std::int64_t offset, std::size_t blockSize,
                         std::size_t alignment)
    : descriptor_(descriptor), blockSize_(blockSize), offset_(offset) {
  for (AlignedBlock& block : blocks_) block = alignedBlock(blockSize, alignment);
  thread_ = std::thread([this] { readBlocks(); });
}

BlockReader::~BlockReader() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

BlockReader::Block BlockReader::next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!done_ && !wanted_) {
    // Nothing was read ahead (the last block was short, or failed): read now.
    wanted_ = true;
    changed_.notify_all();
  }
  changed_.wait(lock, [this] { return done_; });
  const Block block{std::string_view(blocks_[filling_].get(), count_), error_};
  done_ = false;
  if (error_ == 0) {
    offset_ += static_cast<std::int64_t>(count_);
    filling_ = 1 - filling_;
  }
  // Only a full block is followed by a read-ahead. After a short one (the
  // end of the file, for now) the next read waits for the call, as read()
  // would, so that data appended meanwhile is seen.
  if (count_ == blockSize_) {
    wanted_ = true;
    lock.unlock();
    changed_.notify_all();
  }
  return block;
}

void BlockReader::readBlocks() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return wanted_ || stopping_; });
    if (stopping_) return;
    char* const into = blocks_[filling_].get();
    const auto at = static_cast<off_t>(offset_);
    lock.unlock();
    ssize_t got = 0;
    do {
      got = ::pread(descriptor_, into, blockSize_, at);
    } while (got < 0 && errno == EINTR);
    const int error = got < 0 ? errno : 0;
    lock.lock();
    wanted_ = false;
    done_ = true;
    count_ = got < 0 ? 0 : static_cast<std::size_t>(got);
    error_ = error;
    changed_.notify_all();
  }
}

}  // namespace quorvex
