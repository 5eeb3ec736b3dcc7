// The keyboard behind the console: standard input read as a PC keyboard.
// On a terminal in raw mode, the escape sequences of function and cursor
// keys become code 0 followed by the PC scan code, and UTF-8 characters
// become their code page 437 codes; redirected input returns one byte per
// poll. A poll never waits.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "screen/console.hpp"

namespace quorvex {

// Decodes the bytes that a terminal sends for keys into PC key strings.
class KeyDecoder {
 public:
  void feed(std::string_view bytes);
  // Returns the next whole key, or an empty string when none is buffered.
  Text next();
  bool empty() const { return head_ >= pending_.size(); }

 private:
  std::string pending_;
  std::size_t head_ = 0;
};

// Keys read from a file descriptor: a terminal (raw mode, decoded) or
// redirected input (byte by byte; at the end of the input every poll
// returns an empty string). A poll is cheap: when nothing was ready, the descriptor is
// read again only after the coarse clock has ticked.
class InputKeys final : public KeySource {
 public:
  InputKeys(int fd, bool terminal) : fd_(fd), terminal_(terminal) {}
  Text takeKey() override;

  // Reads the answer to a cursor position request (ESC [ row ; column R)
  // within the time-out; key bytes read meanwhile are kept for takeKey.
  std::optional<std::pair<int, int>> readCursorAnswer(int timeoutMilliseconds);

 private:
  void fill();

  int fd_;
  bool terminal_;
  bool inputEnded_ = false;  // the descriptor reported end of file or an error
  long lastEmptyTick_ = -1;
  KeyDecoder decoder_;
  std::string bytes_;  // redirected input read ahead
  std::size_t head_ = 0;
};

}  // namespace quorvex
