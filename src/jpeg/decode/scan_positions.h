// What each scan position of an MCU needs (component, tables, quantisation
// values, block counts), looked up once per MCU by the block decoders.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "jpeg/decode/entropy_decoder.h"

namespace taviren::decode {

// The scan header accepted only loaded tables, a quantisation table 0..3 and
// sampling factors 1..4, and the drivers call the block decoders only for
// one- or three-component scans; the bounds below only keep a state that
// broke those rules from reaching outside the arrays.
struct ScanPosition {
  ComponentInfo* component;
  const HuffmanTable* dc_table;
  const HuffmanTable* ac_table;
  const int16_t* quant;  // QuantTable::entries, zig-zag order, times 16
  int h_blocks;
  int v_blocks;
};

inline int scan_positions(EntropyDecoder& run, std::array<ScanPosition, 3>& out) {
  DecoderState& d = run.decoder;
  const int count = std::clamp<int>(d.component_count, 0, static_cast<int>(out.size()));
  for (int c = 0; c < count; ++c) {
    const ScanComponent& s = d.scan_components[static_cast<size_t>(c)];
    ComponentInfo& comp = d.components[static_cast<size_t>(s.component) & 3];
    out[static_cast<size_t>(c)] = ScanPosition{
        &comp,
        &d.dc_tables[static_cast<size_t>(s.dc_table) & 1],
        &d.ac_tables[static_cast<size_t>(s.ac_table) & 1],
        d.quant_tables[static_cast<size_t>(comp.quant_table) & 3].entries.data(),
        std::clamp<int>(comp.h_sampling, 0, 4),
        std::clamp<int>(comp.v_sampling, 0, 4),
    };
  }
  return count;
}

}  // namespace taviren::decode
