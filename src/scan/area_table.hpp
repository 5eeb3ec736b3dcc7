// The table of message areas: slots 1 to 1000, filled in order from slot 1,
// each with the area's 8-character name field, its export sum and the day
// marks of its first and latest export lines. tallyExportLine adds one
// export line of the log to it.
#pragma once

#include <array>
#include <cstddef>

#include "text/text_ops.hpp"

namespace quorvex {

struct ScanState;

inline constexpr int areaSlots = 1000;
inline constexpr std::size_t areaNameWidth = 8;

struct AreaRecord {
  FixedField<areaNameWidth> name;  // code 0 first: an empty slot
  double sent = 0;
  double lastDay = 0;
  double firstDay = 0;
  // The whole trimmed name when it is longer than the field, so that a long
  // name finds its own slot again; empty otherwise.
  Text longName;
};

struct AreaTable {
  std::array<AreaRecord, areaSlots + 1> slots{};  // slot 0 is never written

  AreaRecord& slot(int number) { return slots[static_cast<std::size_t>(number)]; }
  const AreaRecord& slot(int number) const { return slots[static_cast<std::size_t>(number)]; }
  // Slots from 1 up to the first empty one, never beyond 1000.
  int usedSlots() const;
};

// line: the working form of an export line; exportedPos: the 1-based
// position of "EXPORTED :" in it. Reads state.dayCount, may set
// state.areaCount.
void tallyExportLine(std::string_view line, int exportedPos, AreaTable& table, ScanState& state,
                     const Where& where = Where::current());

}  // namespace quorvex
