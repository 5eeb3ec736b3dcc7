// The base of the bars and percentages: the export total and the scale that
// keeps every bar at 50 cells or fewer.
#pragma once

#include <cstdint>

#include "scan/area_table.hpp"

namespace quorvex {

inline constexpr int maxBarCells = 50;

struct BarScale {
  float exportTotal = 0;
  float barScale = 1;
};

BarScale findBarScale(const AreaTable& table);

// The whole part of 100 x sent / (total x scale), computed exactly.
std::int64_t barLength(double sent, const BarScale& scale);
// The whole part of 100 x sent / total, computed exactly.
std::int64_t sharePercent(double sent, const BarScale& scale);

}  // namespace quorvex
