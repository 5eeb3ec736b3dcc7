// Host side of the console.
#include "console/host_console.hpp"

#include <unistd.h>

#include <ctime>
#include <string>

namespace quorvex {

namespace {

class StandardOutput final : public ByteSink {
 public:
  void write(std::string_view bytes) override { buffer_.append(bytes); }
  void flush() override {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      ssize_t n = ::write(1, buffer_.data() + done, buffer_.size() - done);
      if (n <= 0) break;  // a closed pipe or a full disk never fails the run
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  std::string buffer_;
};

class LocalClock final : public Clock {
 public:
  CalendarDate today() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
};

class NoKeys final : public KeySource {
 public:
  Text takeKey() override { return {}; }
};

}  // namespace

// Placeholder until the terminal side lands: everything is a stream.
struct HostConsole::Parts {
  StandardOutput output;
  LocalClock clock;
  NoKeys keys;
};

HostConsole::HostConsole() : parts_(std::make_unique<Parts>()) {
  ConsoleSetup setup;
  setup.stream = &parts_->output;
  setup.keys = &parts_->keys;
  setup.clock = &parts_->clock;
  console_ = std::make_unique<Console>(setup);
}

HostConsole::~HostConsole() { console_->finish(); }

}  // namespace quorvex
