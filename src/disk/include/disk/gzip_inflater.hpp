// A streaming gzip inflater. It pulls compressed bytes from a source a
// block at a time and returns the inflated bytes a block at a time, member
// after member (`cat a.gz b.gz` is a valid gzip file too). A stream that is
// damaged, or cut before its last member ends, is an error: the checksum
// and length of every member are checked. It is built on ISA-L's igzip
// rather than zlib because igzip inflates these logs faster
// (bench/README.md has the figures).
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
  std::size_t keep() override;
  void returnToKept() override;

 private:
  struct State;
  // Allocated when first needed, so that a file put aside holds only its
  // state.
  std::unique_ptr<State> state_;
  std::unique_ptr<State> kept_;
  std::unique_ptr<char[]> output_;
  std::size_t outputSize_;
  std::string damage_;
};

}  // namespace quorvex
