// The gzip inflater, built on ISA-L's igzip.
#include "disk/gzip_inflater.hpp"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>

namespace quorvex {

// Inflates a gzip stream block by block, pulling compressed bytes from the caller's source only
// when none are left over. State holds the igzip stream and the unconsumed input, and next
// allocates it on its first call, so restart only has to drop it. Calling putAside or returnToKept
// empties the input, so the source must be moved back before the next call.
struct GzipInflater::State {
  inflate_state stream{};
  std::string_view input;  // compressed bytes not yet consumed
  bool sourceEnded = false;
  bool memberStarted = false;  // the member's first byte has been consumed
  bool ended = false;

  // Input and sourceEnded stay as they are, since a member can begin in the middle of a block. The
  // flag is set after the init, which clears it.
  void beginMember() {
    isal_inflate_init(&stream);
    stream.crc_flag = ISAL_GZIP;
    memberStarted = false;
  }
};

namespace {

std::string damageOf(int status) {
  switch (status) {
    case ISAL_INVALID_BLOCK:
      return "an invalid block of compressed data";
    case ISAL_INVALID_SYMBOL:
      return "an invalid symbol in the compressed data";
    case ISAL_INVALID_LOOKBACK:
      return "a reference before the start of the data";
    case ISAL_INVALID_WRAPPER:
      return "no gzip header";
    case ISAL_INCORRECT_CHECKSUM:
      return "a checksum that does not match the data";
    default:
      break;
  }
  return "compressed data that cannot be read (" + std::to_string(status) + ")";
}

}  // namespace

GzipInflater::GzipInflater(std::size_t outputSize) : outputSize_(outputSize) {}

// Defaulted here because destroying the unique_ptr members needs the complete State.
GzipInflater::~GzipInflater() = default;

void GzipInflater::restart() {
  state_.reset();
  kept_.reset();
  output_.reset();
  damage_.clear();
}

std::size_t GzipInflater::putAside() {
  output_.reset();
  kept_.reset();
  if (!state_) return 0;
  // Counted before the view is cleared. The igzip stream stays, so decompression resumes
  // mid-member, but any saved state is gone.
  const std::size_t unused = state_->input.size();
  state_->input = {};
  state_->sourceEnded = false;
  return unused;
}

std::size_t GzipInflater::keep() {
  if (!state_) return 0;
  if (!kept_) kept_ = std::make_unique<State>();
  *kept_ = *state_;
  return state_->input.size();
}

void GzipInflater::returnToKept() {
  if (!kept_) return;
  *state_ = *kept_;
  // The bytes that were unconsumed at the save are read from the source again.
  state_->input = {};
  // The end may already have been reached at the save; without this the source would not be asked
  // again.
  state_->sourceEnded = false;
  damage_.clear();
}

DiskResult<std::string_view> GzipInflater::next(const Source& source, std::size_t limit) {
  if (!state_) {
    state_ = std::make_unique<State>();
    state_->beginMember();
  }
  if (!output_) output_ = std::make_unique_for_overwrite<char[]>(outputSize_);
  // With blocks of 4096, a limit of 5000 gives 4096 and a limit of 100 gives 100.
  const std::size_t outputSize = std::max<std::size_t>(1, std::min(limit, outputSize_));
  State& state = *state_;
  auto damaged = [&](std::string what) {
    damage_ = std::move(what);
    return DiskResult<std::string_view>{{}, DiskError::damagedData, 0};
  };
  for (;;) {
    if (state.ended) return {{}, DiskError::none};
    if (state.input.empty() && !state.sourceEnded) {
      const DiskResult<std::string_view> read = source();
      // The state is untouched, so a later call asks the source again.
      if (!read.ok()) return {{}, read.error, read.hostError};
      state.input = read.value;
      state.sourceEnded = read.value.empty();
    }
    if (state.stream.block_state == ISAL_BLOCK_FINISH) {
      // A member ended. Another may follow; no more input is the end.
      if (state.input.empty() && state.sourceEnded) {
        state.ended = true;
        continue;
      }
      state.beginMember();
    }
    if (state.input.empty() && state.sourceEnded) {
      return damaged(state.memberStarted ? "the file ends inside its compressed data"
                                         : "no compressed data");
    }
    state.stream.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(state.input.data()));
    // avail_in has 32 bits; what exceeds 1 GiB stays in input for later passes.
    state.stream.avail_in =
        static_cast<std::uint32_t>(std::min<std::size_t>(state.input.size(), std::size_t{1} << 30));
    state.stream.next_out = reinterpret_cast<std::uint8_t*>(output_.get());
    state.stream.avail_out = static_cast<std::uint32_t>(outputSize);
    const std::uint32_t available = state.stream.avail_in;
    const int status = isal_inflate(&state.stream);
    const std::size_t consumed = available - state.stream.avail_in;
    if (consumed != 0) state.memberStarted = true;
    state.input.remove_prefix(consumed);
    if (status != ISAL_DECOMP_OK && status != ISAL_END_INPUT && status != ISAL_OUT_OVERFLOW) {
      // Output from this same call is dropped.
      return damaged(damageOf(status));
    }
    const std::size_t produced = outputSize - state.stream.avail_out;
    // An empty result would mean the end of the stream, so a pass that yields nothing, such as one
    // over header bytes, loops instead.
    if (produced != 0) return {std::string_view(output_.get(), produced), DiskError::none};
  }
}

}  // namespace quorvex
