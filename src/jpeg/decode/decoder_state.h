// DecoderState: the frame, scan, table and bit-reader state that every
// decoding stage works on, and the table layouts built from DHT and DQT.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

// One frame component of the frame header.
struct ComponentInfo {
  int16_t id;            // Ci, 0..255
  int16_t h_sampling;    // Hi, 1..4 once validated
  int16_t v_sampling;    // Vi, 1..4 once validated
  int16_t quant_table;   // Tqi, 0..3 once validated
  int16_t dc_predictor;  // in quantised units; 0 at pass start and restart
};

// One entry of the scan header.
struct ScanComponent {
  int16_t component_id;  // Csk
  int16_t dc_table;      // Tdk, 0 or 1 once validated
  int16_t ac_table;      // Tak, 0 or 1 once validated
  int16_t component;     // index into DecoderState::components
};

// A DHT table laid out for decoding. Per-length arrays hold length l (1..16)
// at position l - 1. Codes are canonical, so a code value below 1024 names one
// code whatever its length and direct_symbol is indexed by the value alone.
//
// Worked example: BITS = {0, 2, 1, 0...}, HUFFVAL = {5, 6, 7} gives the codes
// 00 -> 5, 01 -> 6, 100 -> 7. Then first_code = {0, 0, 4, 10, 20, ...},
// code_end = {0, 2, 5, 10, ...}, value_start = {0, 0, 2, 3, ...},
// min_length = 2, direct_symbol[0] = 5, [1] = 6, [4] = 7.
struct HuffmanTable {
  int16_t defined;           // -1 once loaded
  int16_t min_length_index;  // min_length - 1
  int16_t min_length;        // shortest code length; 16 when none below 16
  std::array<int16_t, 16> counts;
  std::array<uint16_t, 16> first_code;
  std::array<uint16_t, 16> code_end;
  std::array<int16_t, 16> value_start;
  std::array<int16_t, 1024> direct_symbol;
  std::array<int16_t, 256> symbols;  // a DC table uses the first 16
  // Set from the run's table count each time a DHT segment loads the table
  // (0 for a table built otherwise), so that a look-up derived from the table
  // can tell cheaply that it is still the same table.
  uint64_t stamp = 0;
};

// 64 dequantisation values, each the DQT value times 16, in zig-zag order.
struct QuantTable {
  int16_t defined;  // -1 once loaded
  std::array<int16_t, 64> entries;
};

struct DecoderState {
  int16_t image_width;
  int16_t image_height;
  int16_t component_count;
  int16_t max_h_sampling;
  int16_t max_v_sampling;
  int16_t restart_interval;
  int16_t restart_countdown;
  uint16_t bit_buffer;
  int16_t bits_left;
  int16_t palette_known;  // -1 once the Palette is settled
  int16_t pass;           // 0 first reading, 2 second
  bool soi_seen;          // the file has shown its start-of-image marker
  int16_t exif_orientation;  // of the first Exif block: 1..8, 0 without one
  std::array<ComponentInfo, 4> components;
  std::array<ScanComponent, 4> scan_components;
  std::array<QuantTable, 4> quant_tables;
  std::array<HuffmanTable, 2> dc_tables;
  std::array<HuffmanTable, 2> ac_tables;
};

}  // namespace taviren
