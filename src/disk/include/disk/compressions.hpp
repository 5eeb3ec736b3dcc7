// The compressions a log file may be stored in, recognised by the ending of
// its name. Each is one row of one table, together with the class that
// decompresses it. A compression that is recognised but not supported has a
// row without a class, so that its files are still distinguished from other
// names. Adding a compression means adding a Decompressor and a row.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "disk/file_system.hpp"

namespace quorvex {

// Decompresses a file, reading its compressed bytes from a source one block
// at a time.
class Decompressor {
 public:
  // Returns the next compressed bytes, valid until the next call; empty at
  // the end of the file.
  using Source = std::function<DiskResult<std::string_view>()>;

  virtual ~Decompressor() = default;
  // Returns the next decompressed bytes, at most limit of them, valid until
  // the next call; empty at the end of the stream. Fails with
  // DiskError::damagedData (damage() describes it) for a damaged or truncated
  // stream, and passes on an error of the source unchanged.
  virtual DiskResult<std::string_view> next(const Source& source, std::size_t limit) = 0;
  // Describes what was wrong with a damaged stream, for the diagnostics.
  virtual const std::string& damage() const = 0;
  // Starts again from the beginning of the stream (the caller rewinds the
  // source) and releases the stream's memory until the next call.
  virtual void restart() = 0;
  // Discards the compressed bytes read from the source but not yet used, and
  // releases the output's memory until the next call. Returns their count;
  // the caller moves the source back by it so that those bytes are read again.
  virtual std::size_t putAside() = 0;
  // Saves the current state of the stream, to be restored by returnToKept.
  // Returns how many of the compressed bytes passed in so far are still
  // unused; the source must supply them again after the restore.
  virtual std::size_t keep() = 0;
  // Restores the saved state; the caller has moved the source back to the
  // first compressed byte that was unused then. The output produced since
  // the save is produced again, without decompressing from the beginning.
  virtual void returnToKept() = 0;
};

struct Compression {
  std::string_view ending;  // of the file name, such as ".gz"
  std::string_view name;    // for the diagnostics, such as "gzip"
  // Makes the decompressor (its output in blocks of at most outputSize
  // bytes); null for a compression that is not supported.
  std::unique_ptr<Decompressor> (*decompressor)(std::size_t outputSize);
};

// Returns the compression whose ending the name has (compared case
// sensitively), or null for any other name.
const Compression* compressionOfName(std::string_view name);

}  // namespace quorvex
