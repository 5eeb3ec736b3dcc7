// The tally of export lines: a table of lines and the slots they leave,
// the lines skipped before the table is touched, the full table, long
// names, and the name index compared with a plain walk of the slots.
#include "scan/area_table.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scan/scan_state.hpp"

namespace quorvex {
namespace {

std::string slotName(const AreaRecord& record) {
  return std::string(fieldText(record.name));
}

// Tallies the working form of an export line, finding "EXPORTED :" as the
// scanner does.
TallyOutcome tally(std::string_view line, AreaTable& table, ScanState& state) {
  return tallyExportLine(line, findText(line, "EXPORTED :"), table, state);
}

class AreaTableTest : public ::testing::Test {
 protected:
  std::unique_ptr<AreaTable> table = std::make_unique<AreaTable>();
  ScanState state;
};

TEST_F(AreaTableTest, EmptyTableHasZeroNames) {
  EXPECT_EQ(table->usedSlots(), 0);
  EXPECT_EQ(slotName(table->slot(1)), std::string(8, '\0'));
}

struct LineCase {
  const char* line;
  const char* name;  // the 8-character field of slot 1
  double sent;
};

TEST_F(AreaTableTest, OneLineLeavesItsSlot) {
  const LineCase cases[] = {
      {"MESSAGES EXPORTED : 12 IN GENERAL", "GENERAL ", 12},
      {"MESSAGES EXPORTED : 3 IN", "NONAME  ", 3},           // nothing after IN
      {"MESSAGES EXPORTED : 3 IN    ", "NONAME  ", 3},       // only blanks
      {"MESSAGES EXPORTED :IN GENERAL", "GENERAL ", 0},      // no count
      {"MESSAGES EXPORTED : LOTS IN NET", "NET     ", 0},    // no number: 0
      {"MESSAGES EXPORTED : 12 NINE IN X", "E IN X  ", 12},  // IN inside NINE
      {"MESSAGES EXPORTED : -2.5 IN NET", "NET     ", -2.5},
      {"MESSAGES EXPORTED : 1.5% IN NET", "NET     ", 1.5},
      {"MESSAGES EXPORTED : 4 IN MY AREA", "MY AREA ", 4},
      {"MESSAGES EXPORTED : 4 IN ABCDEFGH", "ABCDEFGH", 4},
      {"MESSAGES EXPORTED : 4 IN VERYLONGNAME", "VERYLONG", 4},
      {"MESSAGES OF TODAY EXPORTED : 7 IN LOCAL", "LOCAL   ", 7},
      // A denormal count is only stored: no addition takes it as an operand.
      {"MESSAGES EXPORTED : 1E-40 IN TINY", "TINY    ", double{1E-40F}},
      {"MESSAGESEXPORTED : 7 INLOCAL", "LOCAL   ", 7},
  };
  for (const LineCase& c : cases) {
    table = std::make_unique<AreaTable>();
    state = ScanState{};
    state.dayCount = 3;
    tally(c.line, *table, state);
    EXPECT_EQ(slotName(table->slot(1)), c.name) << c.line;
    EXPECT_EQ(table->slot(1).sent, c.sent) << c.line;
    EXPECT_EQ(table->slot(1).firstDay, 3) << c.line;
    EXPECT_EQ(table->slot(1).lastDay, 3) << c.line;
    EXPECT_EQ(state.areaCount, 1) << c.line;
    EXPECT_EQ(table->usedSlots(), 1) << c.line;
  }
}

TEST_F(AreaTableTest, LinesOfOneAreaAddToItsSlot) {
  state.dayCount = 2;
  tally("MESSAGES EXPORTED : 5 IN MAIN", *table, state);
  tally("MESSAGES EXPORTED : 1 IN NET", *table, state);
  state.dayCount = 4;
  tally("MESSAGES EXPORTED : 7 IN MAIN", *table, state);
  tally("MESSAGES EXPORTED : 2 IN", *table, state);
  tally("MESSAGES EXPORTED : 3 IN  ", *table, state);

  ASSERT_EQ(table->usedSlots(), 3);
  EXPECT_EQ(state.areaCount, 3);
  EXPECT_EQ(slotName(table->slot(1)), "MAIN    ");
  EXPECT_EQ(table->slot(1).sent, 12);
  EXPECT_EQ(table->slot(1).firstDay, 2);
  EXPECT_EQ(table->slot(1).lastDay, 4);
  EXPECT_EQ(slotName(table->slot(2)), "NET     ");
  EXPECT_EQ(table->slot(2).lastDay, 2);
  EXPECT_EQ(slotName(table->slot(3)), "NONAME  ");
  EXPECT_EQ(table->slot(3).sent, 5);
}

TEST_F(AreaTableTest, LongNamesAreKnownByTheWholeName) {
  const char* lines[] = {
      "MESSAGES EXPORTED : 1 IN ABCDEFGHIJ", "MESSAGES EXPORTED : 2 IN ABCDEFGHXY",
      "MESSAGES EXPORTED : 4 IN ABCDEFGH",   "MESSAGES EXPORTED : 8 IN ABCDEFGHIJ",
      "MESSAGES EXPORTED : 16 IN ABCDEFGH",
  };
  for (const char* line : lines) tally(line, *table, state);

  ASSERT_EQ(table->usedSlots(), 3);
  for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(slotName(table->slot(slot)), "ABCDEFGH");
  EXPECT_EQ(table->slot(1).sent, 9);   // ABCDEFGHIJ
  EXPECT_EQ(table->slot(2).sent, 2);   // ABCDEFGHXY
  EXPECT_EQ(table->slot(3).sent, 20);  // ABCDEFGH
}

TEST_F(AreaTableTest, LinesThatWouldEndTheRunArePassedOverBeforeTheTableIsTouched) {
  struct PassedOverCase {
    const char* line;
    PassedOver reason;
  };
  const PassedOverCase cases[] = {
      {"MESSAGES EXPORTED : 5 TO NET", PassedOver::noInAfterCount},
      {"MESSAGES WAITING EXPORTED : 5 IN MAIN", PassedOver::noInAfterCount},
      {"MESSAGES EXPORTED : % IN MAIN", PassedOver::countRefused},
      {"MESSAGES EXPORTED : 40000% IN MAIN", PassedOver::countRefused},
      // Beyond what a 4-byte count can hold.
      {"MESSAGES EXPORTED : 1E39 IN MAIN", PassedOver::countOutOfRange},
      {"MESSAGES EXPORTED : 1D400 IN MAIN", PassedOver::countOutOfRange},
      // Each count fits, but the bulletins' export total would not: the
      // sums count without their signs, as a total added in any order could.
      {"MESSAGES EXPORTED : 3E38 IN MAIN", PassedOver::totalOutOfRange},
      {"MESSAGES EXPORTED : 2E38 IN NEW", PassedOver::totalOutOfRange},
      // Below the smallest normal 4-byte real: it would be a denormal
      // operand of the addition to an existing area.
      {"MESSAGES EXPORTED : 1E-40 IN MAIN", PassedOver::denormalCount},
      {"MESSAGES EXPORTED : -1E-40 IN MAIN", PassedOver::denormalCount},
      {"MESSAGES EXPORTED : 1.1754942E-38 IN MAIN", PassedOver::denormalCount},
  };
  tally("MESSAGES EXPORTED : 5 IN MAIN", *table, state);
  tally("MESSAGES EXPORTED : -2E38 IN OTHER", *table, state);
  for (const PassedOverCase& c : cases) {
    const TallyOutcome outcome = tally(c.line, *table, state);
    EXPECT_EQ(outcome.result, TallyResult::passedOver) << c.line;
    EXPECT_EQ(outcome.reason, c.reason) << c.line;
    EXPECT_EQ(table->usedSlots(), 2) << c.line;
    EXPECT_EQ(table->slot(1).sent, 5) << c.line;
    EXPECT_EQ(state.areaCount, 2) << c.line;
  }
  // Bringing a sum back towards 0 makes room again.
  EXPECT_EQ(tally("MESSAGES EXPORTED : 2E38 IN OTHER", *table, state).result, TallyResult::counted);
  EXPECT_EQ(tally("MESSAGES EXPORTED : 3E38 IN MAIN", *table, state).result, TallyResult::counted);
  // The smallest normal count, and one that becomes 0 as a 4-byte real, are
  // added.
  EXPECT_EQ(tally("MESSAGES EXPORTED : 1.1754944E-38 IN OTHER", *table, state).result,
            TallyResult::counted);
  EXPECT_EQ(tally("MESSAGES EXPORTED : 1E-50 IN OTHER", *table, state).result,
            TallyResult::counted);
}

TEST_F(AreaTableTest, FullTableDropsNewAreasAndGoesOnCounting) {
  for (int n = 1; n <= areaSlots; ++n) {
    tally("MESSAGES EXPORTED : 1 IN A" + std::to_string(n), *table, state);
  }
  ASSERT_EQ(state.areaCount, 1000);
  const TallyOutcome newcomer = tally("MESSAGES EXPORTED : 5 IN NEWCOMER", *table, state);
  EXPECT_EQ(newcomer.result, TallyResult::leftOut);
  EXPECT_EQ(newcomer.name, "NEWCOMER");
  tally("MESSAGES EXPORTED : 5 IN A1000", *table, state);
  tally("MESSAGES EXPORTED : 5 IN A1", *table, state);

  EXPECT_EQ(state.areaCount, 1000);
  EXPECT_EQ(table->usedSlots(), 1000);
  EXPECT_EQ(slotName(table->slot(1000)), "A1000   ");
  EXPECT_EQ(table->slot(1000).sent, 6);
  EXPECT_EQ(table->slot(1).sent, 6);
}

// The operator's patterns, * ? and [...] ignoring case, matched against the
// whole name that the tally keys on: a match takes no slot, adds nothing,
// and leaves the export magnitude unchanged, in a full table as well.
TEST_F(AreaTableTest, ExcludedAreasTakeNoSlotAndAddNothing) {
  struct ExclusionCase {
    std::vector<const char*> patterns;
    const char* line;
    bool excluded;
  };
  const ExclusionCase cases[] = {
      {{"sysop"}, "MESSAGES EXPORTED : 3 IN SYSOP", true},
      {{"SYS*"}, "MESSAGES EXPORTED : 3 IN SYSOP", true},
      {{"SYS*"}, "MESSAGES EXPORTED : 3 IN ASYSOP", false},
      {{"*mail"}, "MESSAGES EXPORTED : 3 IN NETMAIL", true},
      {{"NET?AIL"}, "MESSAGES EXPORTED : 3 IN NETMAIL", true},
      {{"NET?AIL"}, "MESSAGES EXPORTED : 3 IN NETMMAIL", false},
      {{"[ab]*"}, "MESSAGES EXPORTED : 3 IN BBS", true},
      // The whole name, past its 8-character field, and not the field.
      {{"FIDO.*"}, "MESSAGES EXPORTED : 3 IN FIDO.LINUX.DEBIAN", true},
      {{"FIDO.LIN"}, "MESSAGES EXPORTED : 3 IN FIDO.LINUX", false},
      {{"GENERAL"}, "MESSAGES EXPORTED : 3 IN MY GENERAL", false},
      {{"X", "LOCAL*", "Y"}, "MESSAGES EXPORTED : 3 IN LOCALNEWS", true},
      {{"noname"}, "MESSAGES EXPORTED : 3 IN", true},  // a line without a name
  };
  for (const ExclusionCase& c : cases) {
    SCOPED_TRACE(c.line);
    table = std::make_unique<AreaTable>();
    state = ScanState{};
    for (const char* pattern : c.patterns) table->exclusions.add(pattern);
    const TallyOutcome outcome = tally(c.line, *table, state);
    EXPECT_EQ(outcome.result, c.excluded ? TallyResult::excluded : TallyResult::counted);
    EXPECT_EQ(table->usedSlots(), c.excluded ? 0 : 1);
    EXPECT_EQ(state.exportMagnitude, c.excluded ? 0 : 3);
  }

  // An excluded name is checked again at each of its lines; the kept names
  // are distinguished by their whole name.
  table = std::make_unique<AreaTable>();
  state = ScanState{};
  table->exclusions.add("SYSOP");
  for (const char* name : {"SYSOP", "SYSOP", "SYSOPS", "SYSO", "SYSOP"}) {
    tally(std::string("MESSAGES EXPORTED : 1 IN ") + name, *table, state);
  }
  EXPECT_EQ(table->usedSlots(), 2);
  EXPECT_EQ(slotName(table->slot(1)), "SYSOPS  ");

  table = std::make_unique<AreaTable>();
  state = ScanState{};
  table->exclusions.add("new*");
  for (int n = 1; n <= areaSlots; ++n) {
    tally("MESSAGES EXPORTED : 1 IN A" + std::to_string(n), *table, state);
  }
  EXPECT_EQ(tally("MESSAGES EXPORTED : 5 IN NEWCOMER", *table, state).result,
            TallyResult::excluded);
  EXPECT_EQ(tally("MESSAGES EXPORTED : 5 IN OTHER", *table, state).result, TallyResult::leftOut);
}

TEST_F(AreaTableTest, SlotsFilledOrSwappedOutsideTheTallyAreFound) {
  // Filled directly, like a table read back or built by hand.
  storeField(table->slot(1).name, "NET");
  table->slot(1).sent = 1;
  tally("MESSAGES EXPORTED : 2 IN MAIN", *table, state);
  tally("MESSAGES EXPORTED : 4 IN NET", *table, state);
  tally("MESSAGES EXPORTED : 8 IN LOCAL", *table, state);
  EXPECT_EQ(table->slot(1).sent, 5);
  EXPECT_EQ(slotName(table->slot(2)), "MAIN    ");

  swapRecords(table->slot(1), table->slot(3));
  tally("MESSAGES EXPORTED : 16 IN NET", *table, state);
  tally("MESSAGES EXPORTED : 32 IN LOCAL", *table, state);
  tally("MESSAGES EXPORTED : 64 IN OTHER", *table, state);
  EXPECT_EQ(slotName(table->slot(3)), "NET     ");
  EXPECT_EQ(table->slot(3).sent, 21);
  EXPECT_EQ(table->slot(1).sent, 40);
  EXPECT_EQ(slotName(table->slot(4)), "OTHER   ");
  EXPECT_EQ(state.areaCount, 4);
}

// Fields filled directly may begin or end with blanks, or hold all 8
// characters: the area is still found by its trimmed field.
TEST_F(AreaTableTest, DirectlyFilledFieldsAreFoundByTheirTrimmedText) {
  storeField(table->slot(1).name, " LEAD");
  storeField(table->slot(2).name, "EIGHTCHR");
  storeField(table->slot(3).name, "TAIL  ");
  tally("MESSAGES EXPORTED : 2 IN LEAD", *table, state);
  tally("MESSAGES EXPORTED : 3 IN EIGHTCHR", *table, state);
  tally("MESSAGES EXPORTED : 4 IN TAIL", *table, state);
  tally("MESSAGES EXPORTED : 5 IN EIGHT", *table, state);
  EXPECT_EQ(table->slot(1).sent, 2);
  EXPECT_EQ(table->slot(2).sent, 3);
  EXPECT_EQ(table->slot(3).sent, 4);
  EXPECT_EQ(slotName(table->slot(4)), "EIGHT   ");
  EXPECT_EQ(state.areaCount, 4);
}

// The tally's steps done the plain way, walking the slots one after the
// other, to compare with the indexed table. Long names are matched by their
// whole name.
void walkTally(std::string_view name, float count, std::vector<std::string>& names,
               std::vector<double>& sent) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      sent[i] += count;
      return;
    }
  }
  if (names.size() < static_cast<std::size_t>(areaSlots)) {
    names.emplace_back(name);
    sent.push_back(count);
  }
}

TEST_F(AreaTableTest, IndexGivesWhatTheWalkOfTheSlotsGives) {
  std::mt19937 random(7);
  // More names than slots, long ones sharing their first 8 characters.
  std::vector<std::string> candidates;
  for (int n = 0; n < 800; ++n) candidates.push_back("AREA" + std::to_string(n));
  for (int n = 0; n < 600; ++n) candidates.push_back("LONGNAME" + std::to_string(n % 300));
  std::vector<std::string> names;
  std::vector<double> sent;
  for (int line = 0; line < 6000; ++line) {
    const std::string& name = candidates[random() % candidates.size()];
    const auto count = static_cast<float>(random() % 50);
    tally("MESSAGES EXPORTED : " + std::to_string(static_cast<int>(count)) + " IN " + name, *table,
          state);
    walkTally(name, count, names, sent);
  }
  ASSERT_EQ(names.size(), static_cast<std::size_t>(areaSlots));  // some were dropped
  ASSERT_EQ(table->usedSlots(), areaSlots);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const AreaRecord& record = table->slot(static_cast<int>(i) + 1);
    EXPECT_EQ(areaIdentity(record), names[i]);
    FixedField<areaNameWidth> shown;
    storeField(shown, names[i]);
    EXPECT_EQ(slotName(record), std::string(fieldText(shown)));
    EXPECT_EQ(record.sent, sent[i]);
  }
}

}  // namespace
}  // namespace quorvex
