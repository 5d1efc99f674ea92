// The converters a template makes for every luminance sampling h x v
// (1..4 each) over chrominance 1x1, as one table to pick from once per run.
#pragma once

#include <array>
#include <cstddef>
#include <utility>

#include "scan/sample_conversion.h"

namespace taviren::scan {

// `At` names a template's instances, as a lambda without captures:
// At{}.template operator()<H, V>() is the converter for H x V. Null outside
// 1..4.
template <typename At>
McuConverter converter_from_grid(int h, int v, At) {
  static constexpr std::array<McuConverter, 16> kGrid = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<McuConverter, 16>{
        At{}.template operator()<static_cast<int>(I / 4) + 1, static_cast<int>(I % 4) + 1>()...};
  }(std::make_index_sequence<16>());
  if (h < 1 || h > 4 || v < 1 || v > 4) return nullptr;
  return kGrid[static_cast<size_t>((h - 1) * 4 + (v - 1))];
}

}  // namespace taviren::scan
