// Hand-made frame and scan headers, and the smallest table segments that let
// a scan header pass its checks, for files that are refused (or accepted)
// before any entropy-coded data is read.
#pragma once

#include <cstdint>
#include <vector>

#include "support/segment_bytes.h"

namespace taviren::test {

struct FrameComponent {
  uint8_t id;
  uint8_t sampling;  // H in the high four bits, V in the low four
  uint8_t quant_table;
};

// SOF0 (0xC0) or SOF1 (0xC1) with the given fields.
inline Bytes frame_header(uint8_t code, uint8_t precision, uint16_t height, uint16_t width,
                          const std::vector<FrameComponent>& components) {
  Bytes payload{precision, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height & 0xFF),
                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width & 0xFF),
                static_cast<uint8_t>(components.size())};
  for (const FrameComponent& c : components) payload = payload + Bytes{c.id, c.sampling, c.quant_table};
  return segment(code, payload);
}

// The usual YCbCr frame: ids 1, 2, 3, sampling 2x2, 1x1, 1x1, tables 0, 1, 1.
inline Bytes colour_frame(uint16_t height = 48, uint16_t width = 64) {
  return frame_header(0xC0, 8, height, width, {{1, 0x22, 0}, {2, 0x11, 1}, {3, 0x11, 1}});
}

struct ScanEntry {
  uint8_t id;
  uint8_t tables;  // DC table in the high four bits, AC table in the low four
};

// SOS with the entries, then Ss = 0, Se = 63, Ah = Al = 0.
inline Bytes scan_header(const std::vector<ScanEntry>& entries) {
  Bytes payload{static_cast<uint8_t>(entries.size())};
  for (const ScanEntry& e : entries) payload = payload + Bytes{e.id, e.tables};
  return segment(0xDA, payload + Bytes{0, 63, 0});
}

// Quantisation tables 0 and 1 (all ones) and Huffman tables DC 0, DC 1, AC 0,
// AC 1, each of the two codes 0 and 1 for the symbols 0 and 1.
inline Bytes small_tables() {
  Bytes ones(64, 1);
  Bytes dqt = segment(0xDB, Bytes{0x00} + ones + Bytes{0x01} + ones);
  Bytes dht;
  for (uint8_t id : {0x00, 0x01, 0x10, 0x11}) {
    // Identifier, 16 counts (two codes of length 1), the two symbols.
    const Bytes table{id, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    dht = dht + table;
  }
  return dqt + segment(0xC4, dht);
}

}  // namespace taviren::test
