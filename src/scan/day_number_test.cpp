// Day numbers checked against known values and the standard calendar, and
// the parsing of today's date and a line's date from their strings.
#include "scan/day_number.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "testing/failure_assertions.hpp"

namespace quorvex {
namespace {

struct DateCase {
  std::int32_t year, month, day;
  std::int32_t expected;
};

TEST(DayNumber, ReferenceValuesAndNonexistentDates) {
  const DateCase cases[] = {
      {2000, 1, 1, 2451545},
      {1993, 2, 28, 2449047},
      {1993, 3, 1, 2449048},
      {1992, 2, 29, 2448682},
      {1992, 3, 1, 2448683},
      {1999, 12, 31, 2451544},
      {1993, 4, 7, 2449085},
      {2099, 12, 31, 2488069},
      // Month 0 is December of the year before only with truncating division
      // (flooring would give a = -2); month 13 is January of the next year.
      {1993, 0, 1, 2448958},
      {1993, 13, 1, 2449354},
      {1993, 3, 0, 2449047},
      {1993, 4, 45, 2449123},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(dayNumber(c.year, c.month, c.day), c.expected)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DayNumber, EveryDayOfTheTwoCenturiesFollowsTheCalendar) {
  using namespace std::chrono;
  constexpr std::int32_t julianDayOfUnixEpoch = 2440588;
  std::int32_t previous = 0;
  for (sys_days d = sys_days(1900y / January / 1); d <= sys_days(2099y / December / 31);
       d += days(1)) {
    const year_month_day date(d);
    const int y = static_cast<int>(date.year());
    const auto m = static_cast<std::int32_t>(static_cast<unsigned>(date.month()));
    const auto dd = static_cast<std::int32_t>(static_cast<unsigned>(date.day()));
    const std::int32_t number = dayNumber(y, m, dd);
    ASSERT_EQ(number, d.time_since_epoch().count() + julianDayOfUnixEpoch)
        << y << "-" << m << "-" << dd;
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", m, dd, y % 100);
    ASSERT_EQ(lineDateTextOf(number), text);
    ASSERT_EQ(calendarDateOf(number), (CalendarDate{y, m, dd}));
    if (previous != 0) {
      ASSERT_EQ(number, previous + 1) << y << "-" << m << "-" << dd;
    }
    previous = number;
  }
}

TEST(DayNumber, TodayFromTheDateText) {
  EXPECT_EQ(todayDayNumber("04-07-1993"), 2449085);
  EXPECT_EQ(todayDayNumber("01-01-2000"), 2451545);
}

struct KeyCase {
  const char* keyText;
  const char* dateText;
  std::int32_t expected;
};

TEST(DayNumber, LineDateFromTheKeyInTheNearestCentury) {
  const KeyCase cases[] = {
      {"930407", "04-07-1993", 2449085},
      {"991231", "12-31-1999", 2451544},
      // Two-digit years lie from today's year minus 50 to plus 49.
      {"991231", "01-01-2000", 2451544},                  // 1999, not 2099
      {"000101", "12-31-1999", 2451545},                  // 2000 seen from 1999
      {"761223", "12-23-2026", dayNumber(1976, 12, 23)},  // minus 50
      {"751223", "12-23-2026", dayNumber(2075, 12, 23)},  // plus 49
      {"800615", "12-23-2026", dayNumber(1980, 6, 15)},
      {"491231", "01-01-2000", dayNumber(2049, 12, 31)},
      {"500101", "01-01-2000", dayNumber(1950, 1, 1)},
      // Short keys: the year takes the first two characters, the month
      // characters 3 and 4, the day the last two.
      {"9304", "04-07-1993", 2449082},  // 1993, month 04, day 04
      {"93", "04-07-1993", 2449050},    // 1993, month 0, day 93
      {"9", "04-07-1993", dayNumber(2009, 0, 9)},
      // Pieces that are not integers round to the nearest integer, ties to
      // even: ".9" is day 1, ".5" is day 0 and month 0.
      {"9304.9", "04-07-1993", 2449079},
      {"9304.5", "04-07-1993", 2449078},
      {"93.501", "04-07-1993", 2448958},
      // A year piece that is not an integer from 0 to 99 is parsed after
      // today's century digits: "19.5" is the year 20, "19-1" the year 19.
      {".50407", "04-07-1993", dayNumber(20, 4, 7)},
      {"-10407", "04-07-1993", dayNumber(19, 4, 7)},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(lineDayNumber(c.keyText, c.dateText), c.expected) << c.keyText << " " << c.dateText;
    EXPECT_EQ(readableLineDayNumber(c.keyText, c.dateText), c.expected) << c.keyText;
  }
}

TEST(DayNumber, APieceTheReadingRefusesLeavesTheLogLineWithoutADate) {
  for (const char* key : {"93%407", "9304%%", "93%%07"}) {
    EXPECT_EQ(readableLineDayNumber(key, "04-07-1993"), std::nullopt) << key;
    EXPECT_FAILS_WITH(lineDayNumber(key, "04-07-1993"), FailureCode::typeMismatch) << key;
  }
}

}  // namespace
}  // namespace quorvex
