// Decoding of terminal key sequences, and the key reader that never blocks.
#include "host/terminal_keys.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "basic/cp437.hpp"
#include "basic/utf8.hpp"

namespace quorvex {

namespace {

constexpr char escape = '\x1b';

Text scanKey(int scanCode) {
  Text key(1, '\0');
  key.push_back(static_cast<char>(scanCode));
  return key;
}

// The scan code for a sequence's final byte (ESC [ A, ESC O P, ...), or 0
// for none.
int scanOfFinal(char final) {
  switch (final) {
    case 'A':
      return 72;  // up
    case 'B':
      return 80;  // down
    case 'C':
      return 77;  // right
    case 'D':
      return 75;  // left
    case 'E':
      return 76;  // keypad 5
    case 'H':
      return 71;  // home
    case 'F':
      return 79;  // end
    case 'P':
      return 59;  // F1
    case 'Q':
      return 60;
    case 'R':
      return 61;
    case 'S':
      return 62;  // F4
    case 'Z':
      return 15;  // shift-tab
    default:
      return 0;
  }
}

// The scan code for ESC [ n ~.
int scanOfTilde(int n) {
  switch (n) {
    case 1:
    case 7:
      return 71;  // home
    case 2:
      return 82;  // insert
    case 3:
      return 83;  // delete
    case 4:
    case 8:
      return 79;  // end
    case 5:
      return 73;  // page up
    case 6:
      return 81;  // page down
    case 11:
      return 59;
    case 12:
      return 60;
    case 13:
      return 61;
    case 14:
      return 62;
    case 15:
      return 63;  // F5
    case 17:
      return 64;
    case 18:
      return 65;
    case 19:
      return 66;
    case 20:
      return 67;
    case 21:
      return 68;  // F10
    case 23:
      return 133;  // F11
    case 24:
      return 134;  // F12
    default:
      return 0;
  }
}

long coarseTick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  if (head_ > 0 && head_ >= pending_.size()) {
    pending_.clear();
    head_ = 0;
  }
  pending_.append(bytes);
}

Text KeyDecoder::next() {
  while (head_ < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(head_);
    const auto first = static_cast<unsigned char>(rest[0]);
    if (first == static_cast<unsigned char>(escape) && rest.size() >= 3 &&
        (rest[1] == '[' || rest[1] == 'O')) {
      // ESC [ params final, ESC O final, and the Linux console's ESC [ [ A.
      std::size_t i = 2;
      if (rest[1] == '[' && rest[2] == '[') {
        if (rest.size() < 4) return head_ += 1, Text(1, escape);
        head_ += 4;
        const int code = rest[3] >= 'A' && rest[3] <= 'E' ? 59 + (rest[3] - 'A') : 0;
        if (code != 0) return scanKey(code);
        continue;
      }
      int params[2] = {0, 0};
      int count = 0;
      while (i < rest.size() && ((rest[i] >= '0' && rest[i] <= '9') || rest[i] == ';')) {
        if (rest[i] == ';') {
          ++count;
        } else if (count < 2) {
          params[count] = params[count] * 10 + (rest[i] - '0');
        }
        ++i;
      }
      if (i >= rest.size()) {
        // An incomplete sequence is the escape key alone.
        head_ += 1;
        return Text(1, escape);
      }
      const char final = rest[i];
      head_ += i + 1;
      int code = 0;
      if (final == '~') {
        code = scanOfTilde(params[0]);
      } else if (final == 'R' && count >= 1 && params[0] != 1) {
        code = 0;  // a late answer to a cursor position request
      } else {
        code = scanOfFinal(final);
      }
      if (code != 0) return scanKey(code);
      continue;  // a sequence that maps to no PC key
    }
    if (first >= 0xC0 && first < 0xF8) {
      // A UTF-8 character gives its code page 437 code, when it has one.
      const Utf8Reading reading = readUtf8(rest);
      if (reading.result == Utf8Reading::Result::unfinished) return {};  // the rest comes next
      if (reading.result == Utf8Reading::Result::broken) {
        // Skip a broken character: its lead byte and the continuation bytes after it.
        std::size_t length = 1;
        while (length < rest.size() && length < 4 &&
               (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80)
          ++length;
        head_ += length;
        continue;
      }
      head_ += reading.length;
      if (auto code = cp437CodeOf(reading.character)) return Text(1, static_cast<char>(*code));
      continue;
    }
    head_ += 1;
    if (first == 0x7F) return Text(1, '\b');  // the backspace key
    return Text(1, static_cast<char>(first));
  }
  return {};
}

void InputKeys::fill() {
  const long tick = coarseTick();
  if (tick == lastEmptyTick_) return;
  char buffer[4096];
  if (!terminal_) {
    // An empty pipe must not block the poll.
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 0) <= 0) {
      lastEmptyTick_ = tick;
      return;
    }
  }
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    if (terminal_) {
      decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else {
      bytes_.assign(buffer, static_cast<std::size_t>(n));
      head_ = 0;
    }
    return;
  }
  // Redirected input at its end, or a closed or unreadable standard input.
  const bool ended =
      n == 0 ? !terminal_ : errno != EAGAIN && errno != EINTR && errno != EWOULDBLOCK;
  if (ended) inputEnded_ = true;
  lastEmptyTick_ = tick;
}

Text InputKeys::takeKey() {
  if (terminal_) {
    Text key = decoder_.next();
    if (!key.empty()) return key;
    if (inputEnded_) return {};
    fill();
    return decoder_.next();
  }
  if (head_ >= bytes_.size()) {
    if (inputEnded_) {
      markUsedUp();  // nothing is left and nothing more will come
      return {};
    }
    fill();
    if (head_ >= bytes_.size()) return {};
  }
  return Text(1, bytes_[head_++]);
}

std::optional<std::pair<int, int>> InputKeys::readCursorAnswer(int timeoutMilliseconds) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  std::string seen;
  for (;;) {
    // Look for ESC [ row ; column R among what came so far.
    for (std::size_t start = seen.find(escape); start != std::string::npos;
         start = seen.find(escape, start + 1)) {
      std::size_t i = start + 1;
      if (i >= seen.size() || seen[i] != '[') continue;
      int numbers[2] = {0, 0};
      int which = 0;
      bool digits = false;
      for (++i; i < seen.size(); ++i) {
        const char c = seen[i];
        if (c >= '0' && c <= '9') {
          numbers[which] = numbers[which] * 10 + (c - '0');
          digits = true;
        } else if (c == ';' && which == 0) {
          which = 1;
        } else {
          break;
        }
      }
      if (i < seen.size() && seen[i] == 'R' && which == 1 && digits) {
        decoder_.feed(std::string_view(seen).substr(0, start));
        decoder_.feed(std::string_view(seen).substr(i + 1));
        return std::pair{numbers[0], numbers[1]};
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      seen.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;  // the terminal hung up
    }
  }
  decoder_.feed(seen);
  return std::nullopt;
}

}  // namespace quorvex
