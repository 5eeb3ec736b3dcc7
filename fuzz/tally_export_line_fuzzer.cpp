// The tally of export lines on arbitrary lines (the input split at line
// feeds, without NUL bytes, each put in its working form and tallied when it holds
// "EXPORTED :", as the log scan does). A line is tallied or fails with the
// failures its count and its stretches may give, and a failing line leaves
// the table as it was. Afterwards the table keeps its shape: the used slots
// come first and hold distinct trimmed upper-case names, each field is its
// name's first eight characters, a long name is kept whole, the index finds
// every name in its slot, and the area count is the number of used slots.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.hpp"
#include "run/settings.hpp"
#include "scan/area_table.hpp"

namespace {

using quorvex::AreaRecord;
using quorvex::AreaTable;
using quorvex::FailureCode;
using quorvex::fuzz::check;

constexpr int fingerprintedSlots = 64;

std::uint64_t fingerprint(const AreaTable& table, int used) {
  std::uint64_t hash = 1469598103934665603ULL;
  auto mix = [&hash](std::string_view bytes) {
    for (char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  };
  for (int slot = 1; slot <= used; ++slot) {
    const AreaRecord& record = table.slot(slot);
    mix(quorvex::fieldText(record.name));
    mix(record.longName);
    for (double value : {record.sent, record.firstDay, record.lastDay}) {
      mix(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
  }
  return hash;
}

bool isEmpty(const AreaRecord& record) {
  return record.name.bytes[0] == 0 && record.sent == 0 && record.firstDay == 0 &&
         record.lastDay == 0 && record.longName.empty();
}

void checkTable(AreaTable& table, const quorvex::ScanState& state) {
  const int used = table.usedSlots();
  check(static_cast<float>(used) == state.areaCount, "the area count is not the used slots");
  for (int slot = used + 1; slot <= quorvex::areaSlots; ++slot) {
    check(isEmpty(table.slot(slot)), "a slot after the first empty one is used");
  }
  std::vector<std::string_view> names;
  for (int slot = 1; slot <= used; ++slot) {
    const AreaRecord& record = table.slot(slot);
    const std::string_view name = quorvex::areaIdentity(record);
    check(!name.empty() && quorvex::trimBoth(name) == name, "an untrimmed area name", name);
    check(quorvex::upperCase(name) == name, "an area name not in upper case", name);
    check(record.longName.empty() == (name.size() <= quorvex::areaNameWidth),
          "a long name kept for a short one, or not kept", name);
    quorvex::FixedField<quorvex::areaNameWidth> field;
    quorvex::storeField(field, name);
    check(field.bytes == record.name.bytes, "a field that is not its name's start", name);
    check(table.index.slotFor(table, name) == slot, "the index misses a name", name);
    check(record.firstDay <= record.lastDay, "the first day after the latest", name);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  check(std::adjacent_find(names.begin(), names.end()) == names.end(), "two slots of one name");
  // Lower-case letters never reach a name in its working form.
  const int next = table.index.slotFor(table, "not a name");
  check(next == (used < quorvex::areaSlots ? used + 1 : 0), "the index gives the wrong free slot");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quorvex::fuzz::FuzzInput input(data, size);
  const std::uint8_t choice = input.byte();
  const bool prefixMarker = (choice & 1) != 0;
  const bool nearlyFull = (choice & 2) != 0;
  float day = static_cast<float>(input.byte());

  auto table = std::make_unique<AreaTable>();
  quorvex::ScanState state;
  state.dayCount = day;
  if (nearlyFull) {
    const int prefilled = 990 + (choice >> 2) % 11;
    for (int i = 1; i <= prefilled; ++i) {
      const std::string line = "MESSAGES EXPORTED : 1 IN P" + std::to_string(i);
      quorvex::tallyExportLine(line, 10, *table, state);
    }
  }

  std::string_view rest = input.rest();
  std::string working;
  int used = table->usedSlots();
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string line(prefixMarker ? "MESSAGES EXPORTED :" : "");
    // Line reading drops NUL bytes, so no line of a log holds one.
    for (char c : rest.substr(0, end)) {
      if (c != 0) line += c;
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
    quorvex::upperCaseInto(quorvex::trimBoth(line), working);
    const int exportedPos = quorvex::findText(working, "EXPORTED :");
    if (exportedPos <= 0) continue;
    // Each line a day later at times, as dated lines move the day on.
    if ((working.size() & 3) == 0) state.dayCount = ++day;

    const float countBefore = state.areaCount;
    const bool fingerprinted = used <= fingerprintedSlots;
    const std::uint64_t before = fingerprinted ? fingerprint(*table, used) : 0;
    try {
      quorvex::tallyExportLine(working, exportedPos, *table, state);
    } catch (const quorvex::RunFailure& failure) {
      quorvex::fuzz::expectCode(
          failure,
          {FailureCode::illegalFunctionCall, FailureCode::typeMismatch, FailureCode::overflow},
          working);
      check(state.areaCount == countBefore, "a failing line changed the area count", working);
      check(table->usedSlots() == used, "a failing line took a slot", working);
      check(!fingerprinted || fingerprint(*table, used) == before,
            "a failing line changed the table", working);
      continue;
    }
    const int now = table->usedSlots();
    check(now == used || (now == used + 1 && state.areaCount == static_cast<float>(now)),
          "a line took other than the next slot", working);
    if (now == used + 1) {
      const AreaRecord& record = table->slot(now);
      check(record.firstDay == state.dayCount && record.lastDay == state.dayCount,
            "a new slot without the line's day", working);
    }
    used = now;
  }
  checkTable(*table, state);
  return 0;
}
