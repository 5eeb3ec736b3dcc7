// Helpers shared by the fuzz targets. A finding aborts the process, so that
// both libFuzzer and the replay tool report it. The input is consumed one
// byte at a time for the choices a target makes, and the rest is used as
// data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "basic/failure.hpp"

// Marks a target's own model of the rules. Its branches follow the input,
// not the code under test, so their coverage would guide nothing, and
// tracing them can cost more than running the code under test.
#if defined(__clang__)
#define QUORVEX_FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define QUORVEX_FUZZ_UNTRACED
#endif

namespace quorvex::fuzz {

[[noreturn]] inline void finding(const char* what, std::string_view detail = {}) {
  std::fprintf(stderr, "FINDING: %s [%.*s]\n", what, static_cast<int>(detail.size()),
               detail.data());
  std::abort();
}

inline void check(bool holds, const char* what, std::string_view detail = {}) {
  if (!holds) finding(what, detail);
}

// Accepts a failure whose code is in `allowed`; any other code is a finding.
inline void expectCode(const RunFailure& failure, std::initializer_list<FailureCode> allowed,
                       std::string_view detail = {}) {
  for (FailureCode code : allowed) {
    if (failure.code() == code) return;
  }
  std::fprintf(stderr, "FINDING: unexpected failure %d (%s)\n", failureNumber(failure.code()),
               std::string(failureMessage(failure.code())).c_str());
  finding("unexpected failure code", detail);
}

// The fuzz input: single bytes for choices from the front, the rest as data.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next byte, or 0 once the input is used up.
  std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::string_view rest() {
    std::string_view left(reinterpret_cast<const char*>(data_) + position_, size_ - position_);
    position_ = size_;
    return left;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace quorvex::fuzz
