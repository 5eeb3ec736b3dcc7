// Stand-ins for the keyboard, the clock and standard output, for tests and
// for runs that script them.
#pragma once

#include <deque>
#include <string>
#include <utility>

#include "screen/console.hpp"

namespace quorvex {

class FixedClock final : public Clock {
 public:
  explicit FixedClock(CalendarDate date) : date_(date) {}
  CalendarDate today() override { return date_; }
  void set(CalendarDate date) { date_ = date; }

 private:
  CalendarDate date_;
};

// A clock that reads one day later at every reading after the first, for
// the runs that must read the date only once.
class AdvancingClock final : public Clock {
 public:
  explicit AdvancingClock(CalendarDate first) : date_(first) {}
  CalendarDate today() override {
    CalendarDate now = date_;
    ++date_.day;
    ++readings_;
    return now;
  }
  int readings() const { return readings_; }

 private:
  CalendarDate date_;
  int readings_ = 0;
};

// Keys given one per poll, then none. With usedUpWhenEmpty, the source
// marks itself used up once every key has been taken, as redirected input
// does at its end.
class ScriptedKeys final : public KeySource {
 public:
  ScriptedKeys() = default;
  explicit ScriptedKeys(std::deque<Text> keys, bool usedUpWhenEmpty = false)
      : keys_(std::move(keys)), usedUpWhenEmpty_(usedUpWhenEmpty) {}
  Text takeKey() override {
    if (keys_.empty()) {
      if (usedUpWhenEmpty_) markUsedUp();
      return {};
    }
    Text key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  void add(Text key) { keys_.push_back(std::move(key)); }

 private:
  std::deque<Text> keys_;
  bool usedUpWhenEmpty_ = false;
};

class StringSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace quorvex
