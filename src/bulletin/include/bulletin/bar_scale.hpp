// The basis for the bars and percentages of the bulletin rows: the export
// total over the used slots, summed in 4-byte reals, and the smallest
// integer scale at which no bar is longer than 50 cells. Bar lengths and
// percentages are the integer parts of exact quotients, so that 29 of 100
// messages give 29 cells and 29 %, not 28.
#pragma once

#include "basic/failure.hpp"
#include "basic/single_real.hpp"
#include "scan/area_table.hpp"

namespace quorvex {

inline constexpr int maxBarCells = 50;

struct BarScale {
  Single exportTotal = 0;
  // An integer of 1 or more. Kept as an 8-byte real so that the scale that
  // a huge share needs is not truncated to 24 bits.
  double barScale = 1;
};

// Sums the used slots and computes the scale directly: for each slot with
// a positive share, the integer part of 100 x sent / (51 x total), plus 1;
// the scale is the largest of these, or 1. A total of 0 gives the scale 1.
// Fails with "Overflow" when a partial sum leaves the 4-byte range.
BarScale findBarScale(const AreaTable& table, const Where& where = Where::current());

// The floor of 100 x sent / (total x scale); 0 when the total is 0.
double barLength(double sent, const BarScale& scale);
// The cells drawn for a row: the bar length, clamped to 0 to 50.
int barCells(double sent, const BarScale& scale);
// The floor of 100 x sent / total; 0 when the total is 0.
double sharePercent(double sent, const BarScale& scale);

}  // namespace quorvex
