// The bytes of a gzip file as they were before it was compressed: a
// streaming inflater that takes the compressed bytes a block at a time from
// a source and gives the inflated ones a block at a time, member after
// member (`cat a.gz b.gz` is one gzip file too). A stream that is damaged,
// or cut before its last member ends, is an error (the checksum and length
// of every member are checked). Built on ISA-L's igzip, which inflates
// these logs about 2.6 times as fast as zlib (bench/README.md).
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
  // The next compressed bytes, valid until the next call; empty at the end
  // of the file.
  using Source = std::function<DiskResult<std::string_view>()>;

  explicit GzipInflater(std::size_t outputSize);
  ~GzipInflater();
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  // The next inflated bytes, valid until the next call; empty at the end
  // of the stream. DiskError::damagedData (and what was wrong) for a stream
  // that is damaged or cut; an error of the source as it came.
  DiskResult<std::string_view> next(const Source& source);
  // What was wrong with a damaged stream, for the diagnostics.
  const std::string& damage() const { return damage_; }
  // From the start of the stream again (the source is rewound by the caller).
  void restart();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<char[]> output_;
  std::size_t outputSize_;
  std::string damage_;
};

}  // namespace quorvex
