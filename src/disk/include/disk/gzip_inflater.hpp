// A streaming gzip inflater. It pulls compressed bytes from a source a
// block at a time and returns the inflated bytes a block at a time, member
// after member (`cat a.gz b.gz` is a valid gzip file too). A stream that is
// damaged, or cut before its last member ends, is an error: the checksum
// and length of every member are checked. It is built on ISA-L's igzip
// rather than zlib because igzip inflates these logs faster
// (bench/README.md has the figures).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "disk/file_system.hpp"

namespace quorvex {

class GzipInflater {
 public:
  // Returns the next compressed bytes, valid until the next call; empty at
  // the end of the file.
  using Source = std::function<DiskResult<std::string_view>()>;

  explicit GzipInflater(std::size_t outputSize);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // Returns the next inflated bytes, valid until the next call; empty at
  // the end of the stream. A damaged or cut stream gives
  // DiskError::damagedData (with damage() saying what was wrong); an error
  // of the source is passed on unchanged.
  DiskResult<std::string_view> next(const Source& source);
  // What was wrong with a damaged stream, for the diagnostics.
  const std::string& damage() const { return damage_; }
  // Starts again from the beginning of the stream; the caller rewinds the
  // source.
  void restart();
  // Saves the stream's current state for returnToKept to restore. Returns
  // how many of the compressed bytes supplied so far were not consumed; the
  // source must supply them again after the restore.
  std::size_t keep();
  // Restores the saved state; the caller has rewound the source to the
  // first compressed byte that was not consumed at the save. The bytes
  // inflated since the save are inflated again, without starting over from
  // the beginning of the stream.
  void returnToKept();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<State> kept_;
  std::unique_ptr<char[]> output_;
  std::size_t outputSize_;
  std::string damage_;
};

}  // namespace quorvex
