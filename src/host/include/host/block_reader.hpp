// Reading a regular file ahead on a thread of its own: while the caller
// scans the block it was given, the next one is read into the other of two
// page-aligned blocks, so that the kernel's copy of it overlaps the scan
// instead of following it. The blocks come in the file's order, each what
// read() at its offset gave when it was read: a short block where the file
// ended, an empty one at its end, the host's error where a read failed.
// Only a whole block is followed by a read ahead; after any other the next
// read waits for the call, so that it finds what was added meanwhile.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace quorvex {

// A page-aligned block for reads: the kernel copies into an unaligned one
// several times slower.
struct FreeAlignedBlock {
  void operator()(char* block) const;
};
using AlignedBlock = std::unique_ptr<char[], FreeAlignedBlock>;
// Throws std::bad_alloc when there is no room.
AlignedBlock alignedBlock(std::size_t size, std::size_t alignment);

class BlockReader {
 public:
  // The reader of the file open as descriptor (which stays the caller's)
  // from offset on, in blocks of blockSize bytes aligned to alignment; none
  // when the host cannot start a thread, and the caller reads for itself.
  static std::unique_ptr<BlockReader> start(int descriptor, std::int64_t offset,
                                            std::size_t blockSize, std::size_t alignment);
  // Whether this process may run on two processors or more: on one the
  // thread only takes turns with the scan, and costs it 3 to 4%.
  static bool worthAThread();
  ~BlockReader();  // after the read under way, if any
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  struct Block {
    std::string_view bytes;  // valid until the next call of next
    int hostError = 0;       // errno of a failed read, which gives no bytes
  };
  // The next block, once it has been read; after a whole one, the one after
  // it is begun.
  Block next();

 private:
  BlockReader(int descriptor, std::int64_t offset, std::size_t blockSize, std::size_t alignment);
  void readBlocks();  // the thread's loop

  const int descriptor_;
  const std::size_t blockSize_;
  AlignedBlock blocks_[2];

  std::mutex mutex_;
  std::condition_variable changed_;
  // Under mutex_: the block being read (or read and not yet handed out),
  // from where, and how it went.
  int filling_ = 0;
  std::int64_t offset_ = 0;
  bool wanted_ = true;  // a read is asked for and not yet made (the first at once)
  bool done_ = false;   // the read is made: count_ and error_ tell
  bool stopping_ = false;
  std::size_t count_ = 0;
  int error_ = 0;
  std::thread thread_;  // last: started once everything else stands
};

}  // namespace quorvex
