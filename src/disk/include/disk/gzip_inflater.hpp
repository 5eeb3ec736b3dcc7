// The bytes of a gzip file as they were before it was compressed: a
// streaming inflater that takes the compressed bytes a block at a time from
// a source and gives the inflated ones a block at a time, member after
// member (`cat a.gz b.gz` is one gzip file too). A stream that is damaged,
// or cut before its last member ends, is an error (the checksum and length
// of every member are checked). Built on ISA-L's igzip, which inflates
// these logs about 2.6 times as fast as zlib (bench/README.md).
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "disk/compressions.hpp"

namespace quorvex {

class GzipInflater final : public Decompressor {
 public:
  explicit GzipInflater(std::size_t outputSize);
  ~GzipInflater() override;
  GzipInflater(const GzipInflater&) = delete;
  GzipInflater& operator=(const GzipInflater&) = delete;

  DiskResult<std::string_view> next(const Source& source, std::size_t limit) override;
  const std::string& damage() const override { return damage_; }
  void restart() override;
  std::size_t putAside() override;

 private:
  struct State;
  // Both made when first needed: a file put aside holds only its state.
  std::unique_ptr<State> state_;
  std::unique_ptr<char[]> output_;
  std::size_t outputSize_;
  std::string damage_;
};

}  // namespace quorvex
