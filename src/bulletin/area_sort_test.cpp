// The ranking of the areas: the order of equal sums that its exact steps
// produce, the dots it prints (one per range started), whole records moving
// together, and a full table of 1000 slots.
#include "bulletin/area_sort.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/console_fakes.hpp"

namespace quorvex {
namespace {

// The test framework builds a new fixture for each test, so a test starts with its own table and
// sees no records of another.
struct Ordering : ::testing::Test {
  StringSink screen;
  Console console{ConsoleSetup{.stream = &screen}};
  AreaTable table;

  // Slots 1.. named A, B, C, ... with the given sums.
  void fill(const std::vector<double>& sums) {
    for (std::size_t k = 0; k < sums.size(); ++k) {
      AreaRecord& record = table.slot(static_cast<int>(k) + 1);
      storeField(record.name, std::string(1, static_cast<char>('A' + k)));
      record.sent = sums[k];
    }
  }
  // Takes the first byte of each name, which identifies a record only while names are the single
  // letters that fill gives.
  std::string names(int count) const {
    std::string order;
    for (int slot = 1; slot <= count; ++slot) order += table.slot(slot).name.bytes[0];
    return order;
  }
};

struct TieCase {
  std::vector<double> sums;
  std::string order;
  std::string dots;
};

// Traced for {2, 9, 2, 9}: the pivot is 9 from slot 2. Slots 1 and 4 are swapped, then slot 2 with
// itself, which leaves D B C A. Only slots 3 to 4 remain as a range; their equal sums are swapped
// too, giving DBAC and two dots. The empty case still gives one dot, since the callback runs
// before the bounds are compared.
TEST_F(Ordering, EqualSumsComeOutInTheOrderOfThePartitionSteps) {
  const std::vector<TieCase> cases = {
      {{}, "", "."},
      {{5}, "A", "."},
      {{7, 7}, "BA", "."},
      {{7, 7, 7}, "CBA", "."},
      {{3, 2, 1}, "ABC", "."},
      {{1, 2, 3}, "CBA", "."},
      {{2, 9, 2, 9}, "DBAC", ".."},
      {{0, 0, 0, 0}, "CDAB", "..."},
      {{4, 8, 4, 8, 4}, "DBEAC", "..."},
  };
  for (const TieCase& c : cases) {
    table = AreaTable{};
    StringSink sink;
    Console dots{ConsoleSetup{.stream = &sink}};
    fill(c.sums);
    const int count = static_cast<int>(c.sums.size());
    sortAreas(table, 1, count, [&dots] { dots.printText(".", PrintEnding::noLineEnd); });
    EXPECT_EQ(names(count), c.order) << "case " << c.order;
    EXPECT_EQ(sink.bytes(), c.dots) << "case " << c.order;
  }
}

TEST_F(Ordering, WholeRecordsMoveTogether) {
  fill({1, 5, 3});
  for (int slot = 1; slot <= 3; ++slot) {
    table.slot(slot).firstDay = slot;
    table.slot(slot).lastDay = 10 * slot;
  }
  // Only B gets a long name. A passes through slot 2 on its way to slot 3, so the empty longName
  // checked there shows that B's did not stay behind in the slot.
  table.slot(2).longName = "BLONGNAME";
  sortAreas(table, 1, 3, [] {});
  EXPECT_EQ(names(3), "BCA");
  EXPECT_EQ(table.slot(1).sent, 5);
  EXPECT_EQ(table.slot(1).firstDay, 2);
  EXPECT_EQ(table.slot(1).lastDay, 20);
  EXPECT_EQ(table.slot(1).longName, "BLONGNAME");
  EXPECT_EQ(table.slot(3).firstDay, 1);
  EXPECT_EQ(table.slot(3).longName, "");
}

TEST_F(Ordering, AFullTableEndsLargestFirstWithEveryRecordKept) {
  double total = 0;
  for (int slot = 1; slot <= areaSlots; ++slot) {
    AreaRecord& record = table.slot(slot);
    // Name, sum and firstDay all derive from the starting slot, so after the sort each record can
    // be checked against itself wherever it ended up.
    storeField(record.name, std::to_string(slot));
    record.sent = (slot * 37) % 11;  // many ties
    record.firstDay = slot;
    // The weight of 1000 exceeds the largest sum, 10, so one record doubled in place of another
    // would move the total by at least 990. These whole numbers stay exact in a double, which
    // allows the comparison for equality.
    total += record.sent + 1000.0 * slot;
  }
  sortAreas(table, 1, areaSlots, [] {});
  double after = 0;
  for (int slot = 1; slot <= areaSlots; ++slot) {
    const AreaRecord& record = table.slot(slot);
    if (slot > 1) {
      EXPECT_GE(table.slot(slot - 1).sent, record.sent) << slot;
    }
    EXPECT_EQ(std::stod(std::string(fieldText(record.name))), record.firstDay);
    EXPECT_EQ(record.sent, static_cast<int>(record.firstDay * 37) % 11);
    after += record.sent + 1000.0 * record.firstDay;
  }
  EXPECT_EQ(after, total);
  // With every slot named there is no empty one to end the count, so this also covers usedSlots at
  // the table's limit.
  EXPECT_EQ(table.usedSlots(), areaSlots);
}

}  // namespace
}  // namespace quorvex
