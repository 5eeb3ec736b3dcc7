// The string forms of the run's date and moment.
#include "basic/calendar_date.hpp"

#include <gtest/gtest.h>

namespace quorvex {
namespace {

// The stamp of a run: the offset's sign and minutes.
TEST(LocalTimeText, IsoFormWithTheOffset) {
  const struct {
    LocalTime time;
    const char* text{};
  } cases[] = {
      {{{1993, 4, 7}, 12, 0, 5, 120}, "1993-04-07T12:00:05+02:00"},
      {{{2026, 12, 23}, 23, 59, 59, -210}, "2026-12-23T23:59:59-03:30"},
      {{{2000, 1, 1}, 0, 0, 0, 0}, "2000-01-01T00:00:00+00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(isoTextOf(c.time), c.text);
}

}  // namespace
}  // namespace quorvex
