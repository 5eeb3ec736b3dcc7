// The compressions a file of the log may be kept in, told by the ending of
// its name. Each is one row of one table with the class that reads it; a
// compression that is known but not read has a row without one, so that
// its files are still told apart from other names. A new compression is a
// new Decompressor and a new row.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "disk/file_system.hpp"

namespace quorvex {

// The bytes of a compressed file as they were before it was compressed,
// taken from a source a block at a time.
class Decompressor {
 public:
  // The next compressed bytes, valid until the next call; empty at the end
  // of the file.
  using Source = std::function<DiskResult<std::string_view>()>;

  virtual ~Decompressor() = default;
  // The next bytes, at most limit of them, valid until the next call; empty
  // at the end of the stream. DiskError::damagedData (damage() tells what)
  // for a stream that is damaged or cut; an error of the source as it came.
  virtual DiskResult<std::string_view> next(const Source& source, std::size_t limit) = 0;
  // What was wrong with a damaged stream, for the diagnostics.
  virtual const std::string& damage() const = 0;
  // From the start of the stream again (the caller rewinds the source); the
  // memory of the stream is given back until the next call.
  virtual void restart() = 0;
  // Forgets the compressed bytes taken from the source and not used yet,
  // and gives back the memory of the output until the next call: the caller
  // moves the source back by the count returned, so that they come again.
  virtual std::size_t putAside() = 0;
  // Keeps the state of the stream as it is now, to come back to with
  // returnToKept; returns how many of the compressed bytes given so far have
  // not been used, which the source gives again after the return.
  virtual std::size_t keep() = 0;
  // Back to the state kept; the caller has put the source back at the first
  // compressed byte that was not used then. The bytes made since are made
  // again, none from the start of the stream.
  virtual void returnToKept() = 0;
};

struct Compression {
  std::string_view ending;  // of the file's name, ".gz"
  std::string_view name;    // for the diagnostics, "gzip"
  // The reader of the compression (its output in blocks of outputSize
  // bytes at most); null for one that is not read.
  std::unique_ptr<Decompressor> (*decompressor)(std::size_t outputSize);
};

// The compression whose ending the name has (compared as written); none
// for any other name.
const Compression* compressionOfName(std::string_view name);

}  // namespace quorvex
