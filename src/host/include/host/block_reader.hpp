// Reads a regular file ahead on a thread of its own. While the caller scans
// the block it was given, the thread reads the next one into the other of
// two page-aligned buffers, so that the kernel's copy overlaps the scan
// instead of following it. Blocks come in file order, each holding what
// pread() at its offset returned: a short block where the file ended, an
// empty one at its end, or the host's error where a read failed. Only a
// full block is followed by a read-ahead; after any other block the next
// read waits until it is asked for, so that it sees data appended in the
// meantime.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace quorvex {

// A page-aligned buffer for reads, because the kernel copies into an
// unaligned one much more slowly.
struct FreeAlignedBlock {
  void operator()(char* block) const;
};
using AlignedBlock = std::unique_ptr<char[], FreeAlignedBlock>;
// Throws std::bad_alloc when there is no room.
AlignedBlock alignedBlock(std::size_t size, std::size_t alignment);

class BlockReader {
 public:
  // A reader of the open file descriptor (which the caller keeps owning)
  // from offset on, in blocks of blockSize bytes aligned to alignment.
  // Returns null when the host cannot start a thread; the caller then
  // reads for itself.
  static std::unique_ptr<BlockReader> start(int descriptor, std::int64_t offset,
                                            std::size_t blockSize, std::size_t alignment);
  // Whether this process may run on two processors or more. On one, the
  // thread only takes turns with the scan and slows it down.
  static bool worthAThread();
  ~BlockReader();  // waits for the read in progress, if any
  BlockReader(const BlockReader&) = delete;
  BlockReader& operator=(const BlockReader&) = delete;

  struct Block {
    std::string_view bytes;  // valid until the next call of next
    int hostError = 0;       // errno of a failed read, which returns no bytes
  };
  // Waits for the next block and returns it; after a full block, the read
  // of the following one starts at once.
  Block next();

 private:
  BlockReader(int descriptor, std::int64_t offset, std::size_t blockSize, std::size_t alignment);
  void readBlocks();  // the thread's loop

  const int descriptor_;
  const std::size_t blockSize_;
  AlignedBlock blocks_[2];

  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_: the buffer being filled (or filled and not yet handed
  // out), the file offset it is read from, and the result.
  int filling_ = 0;
  std::int64_t offset_ = 0;
  bool wanted_ = true;  // a read was requested and not yet made (the first at once)
  bool done_ = false;   // the read was made; count_ and error_ hold its result
  bool stopping_ = false;
  std::size_t count_ = 0;
  int error_ = 0;
  std::thread thread_;  // last, so that it starts after every other member is built
};

}  // namespace quorvex
