// The bar scale: the export total summed in 4-byte reals, the smallest
// scale that keeps every bar at 50 cells, exact bar lengths and
// percentages, a total of 0, negative sums and a tiny total that asks for a
// huge scale.
#include "bulletin/bar_scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "testing/failure_assertions.hpp"

namespace quorvex {
namespace {

AreaTable tableOf(const std::vector<double>& sums) {
  AreaTable table;
  for (std::size_t k = 0; k < sums.size(); ++k) {
    AreaRecord& record = table.slot(static_cast<int>(k) + 1);
    storeField(record.name, "AREA");
    record.sent = sums[k];
  }
  return table;
}

struct ScaleCase {
  const char* what;
  std::vector<double> sums;
  float total;
  double scale;
  std::vector<int> cells;
  std::vector<double> percents;
};

TEST(BarScale, CasesOfTheScaleTheBarsAndThePercentages) {
  const std::vector<ScaleCase> cases = {
      {"no used slots", {}, 0, 1, {}, {}},
      {"one area: 100 % needs scale 2", {10}, 10, 2, {50}, {100}},
      {"50 cells are allowed", {30, 30}, 60, 1, {50, 50}, {50, 50}},
      {"50.5 % keeps scale 1", {101, 99}, 200, 1, {50, 49}, {50, 49}},
      {"51 cells need scale 2", {51, 49}, 100, 2, {25, 24}, {51, 49}},
      {"29 of 100 is 29, exactly", {29, 50, 21}, 100, 1, {29, 50, 21}, {29, 50, 21}},
      {"58 of 200 is 29, exactly", {58, 100, 42}, 200, 1, {29, 50, 21}, {29, 50, 21}},
      {"all areas at 0", {0, 0}, 0, 1, {0, 0}, {0, 0}},
      {"sums that cancel", {5, -5}, 0, 1, {0, 0}, {0, 0}},
      {"a negative sum draws no cells", {10, -4}, 6, 4, {41, 0}, {166, -67}},
      {"a tiny total, found directly",
       {1e6, -999999.5},
       0.5f,
       3921569,
       {50, 0},
       {200000000, -199999900}},
      {"a fraction of a message", {0.5, 0.5}, 1, 1, {50, 50}, {50, 50}},
  };
  for (const ScaleCase& c : cases) {
    const AreaTable table = tableOf(c.sums);
    const BarScale scale = findBarScale(table);
    EXPECT_EQ(scale.exportTotal, c.total) << c.what;
    EXPECT_EQ(scale.barScale, c.scale) << c.what;
    for (std::size_t k = 0; k < c.sums.size(); ++k) {
      EXPECT_EQ(barCells(c.sums[k], scale), c.cells[k]) << c.what << ", slot " << k + 1;
      EXPECT_EQ(sharePercent(c.sums[k], scale), c.percents[k]) << c.what << ", slot " << k + 1;
    }
  }
}

TEST(BarScale, TheScaleIsTheSmallestAtWhichNoBarPassesFifty) {
  // The stepping search, on cases small enough for it.
  for (const std::vector<double>& sums : std::vector<std::vector<double>>{
           {1}, {3, 1}, {99, 1}, {1000, 1, 1}, {7, -3}, {250, -200, 1}, {13, 17, 19}}) {
    const BarScale found = findBarScale(tableOf(sums));
    double stepped = 1;
    for (;;) {
      bool fits = true;
      for (const double sent : sums) {
        fits = fits && barLength(sent, BarScale{found.exportTotal, stepped}) <= maxBarCells;
      }
      if (fits) break;
      stepped += 1;
    }
    EXPECT_EQ(found.barScale, stepped) << sums.front();
  }
}

// Sums and totals in steps of 1/1024, so that integer arithmetic gives the
// exact floors to compare with, negative quotients included.
TEST(BarScale, LengthsAndPercentagesAreExactWholeParts) {
  const auto floorDivide = [](long long n, long long d) {
    return n / d - ((n % d != 0) && ((n < 0) != (d < 0)) ? 1 : 0);
  };
  for (long long t = -700; t <= 700; t += 23) {
    if (t == 0) continue;
    for (long long m = -2000; m <= 2000; m += 13) {
      for (const long long s : {1, 2, 3, 7}) {
        const BarScale scale{static_cast<float>(t) / 1024, static_cast<double>(s)};
        const double sent = static_cast<double>(m) / 1024;
        ASSERT_EQ(barLength(sent, scale), floorDivide(100 * m, t * s)) << m << " " << t;
        ASSERT_EQ(sharePercent(sent, scale), floorDivide(100 * m, t)) << m << " " << t;
      }
    }
  }
}

TEST(BarScale, TheTotalIsSummedInFourByteReals) {
  // 2^24 + 1 is not a 4-byte real: each partial sum rounds back to 2^24.
  const BarScale scale = findBarScale(tableOf({16777216, 1, 1}));
  EXPECT_EQ(scale.exportTotal, 16777216.0f);
}

TEST(BarScale, OnlySlotsBeforeTheFirstEmptyOneCount) {
  AreaTable table = tableOf({10, 20});
  table.slot(4).sent = 1000;  // beyond the empty slot 3
  storeField(table.slot(4).name, "LOST");
  EXPECT_EQ(findBarScale(table).exportTotal, 30);
}

TEST(BarScale, ATotalBeyondTheFourByteRangeIsAnOverflow) {
  EXPECT_FAILS_WITH(findBarScale(tableOf({3e38, 3e38})), FailureCode::overflow);
}

}  // namespace
}  // namespace quorvex
