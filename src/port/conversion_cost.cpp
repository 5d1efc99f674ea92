// The walk over a file's segments that prices its conversion.
#include "port/conversion_cost.h"

#include <algorithm>
#include <vector>

namespace taviren::port {
namespace {

constexpr int64_t kBlockBytes = 64 * 2;  // 64 coefficients of 16 bits
constexpr int64_t kStepsPerBlock = 8;
constexpr int64_t kArithmeticWeight = 64;

struct Component {
  int id;
  int h;
  int v;
  int64_t width_in_blocks;
  int64_t height_in_blocks;
};

int be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

int64_t divide_up(int64_t a, int64_t b) { return (a + b - 1) / b; }

bool is_frame_marker(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The next marker at or after `at`, as libjpeg finds it: every other byte
// is passed over (entropy-coded data, with its stuffed zeros and restart
// markers, or anything else between segments), and so are fill bytes. The
// offset of its 0xFF, or `size` when there is none.
size_t next_marker(const uint8_t* data, size_t size, size_t at) {
  while (at + 1 < size) {
    const int next = data[at + 1];
    if (data[at] != 0xFF || next == 0xFF) {
      ++at;
    } else if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
      at += 2;
    } else {
      return at;
    }
  }
  return size;
}

struct Frame {
  std::vector<Component> components;
  int64_t mcus_per_row = 0;
  int64_t mcu_rows = 0;
};

// The frame header's payload (after the length); false when it is short or
// its sampling is one libjpeg refuses anyway.
bool read_frame(const uint8_t* p, size_t length, ConversionCost& cost, Frame& frame) {
  if (length < 6) return false;
  cost.precision = p[0];
  cost.height = be16(p + 1);
  cost.width = be16(p + 3);
  const size_t count = p[5];
  if (length < 6 + 3 * count) return false;
  cost.frame_read = true;
  int max_h = 1, max_v = 1;
  for (size_t i = 0; i < count; ++i) {
    const int h = p[6 + 3 * i + 1] >> 4, v = p[6 + 3 * i + 1] & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) return false;
    max_h = std::max(max_h, h);
    max_v = std::max(max_v, v);
    frame.components.push_back({p[6 + 3 * i], h, v, 0, 0});
  }
  for (Component& c : frame.components) {
    c.width_in_blocks = divide_up(int64_t{cost.width} * c.h, max_h * 8);
    c.height_in_blocks = divide_up(int64_t{cost.height} * c.v, max_v * 8);
    // The whole-picture buffer holds a whole number of the component's MCU
    // share across and down.
    const int64_t kept = divide_up(c.width_in_blocks, c.h) * c.h * divide_up(c.height_in_blocks, c.v) * c.v;
    cost.coefficient_bytes += kept * kBlockBytes;
  }
  frame.mcus_per_row = divide_up(cost.width, max_h * 8);
  frame.mcu_rows = divide_up(cost.height, max_v * 8);
  return true;
}

// The steps of one scan, from its header's payload: the blocks it walks
// (a component's own when it is alone in the scan, else every block of its
// MCUs) and its band.
int64_t scan_header_steps(const uint8_t* p, size_t length, const Frame& frame, int marker) {
  if (length < 1) return 0;
  const size_t count = p[0];
  if (length < 1 + 2 * count + 3) return 0;
  int64_t alone = 0, in_mcu = 0;
  for (size_t i = 0; i < count; ++i)
    for (const Component& c : frame.components)
      if (c.id == p[1 + 2 * i]) {
        alone = c.width_in_blocks * c.height_in_blocks;
        in_mcu += c.h * c.v;
      }
  const int64_t blocks = count == 1 ? alone : frame.mcus_per_row * frame.mcu_rows * in_mcu;
  const int ss = p[1 + 2 * count], se = p[2 + 2 * count];
  const bool progressive = marker == 0xC2 || marker == 0xCA;
  // A band that libjpeg refuses (it stops there) counts as all 64.
  const int band = progressive && ss <= se && se <= 63 ? se - ss + 1 : 64;
  return scan_steps(blocks, band, marker >= 0xC8);
}

}  // namespace

int64_t scan_steps(int64_t blocks, int coefficients, bool arithmetic) {
  return blocks * (kStepsPerBlock + coefficients * (arithmetic ? kArithmeticWeight : 1));
}

ConversionCost conversion_cost(const uint8_t* data, size_t size) {
  ConversionCost cost;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return cost;
  Frame frame;
  bool frame_usable = false;
  size_t at = 2;
  for (;;) {
    at = next_marker(data, size, at);
    if (at + 1 >= size) break;
    const int marker = data[at + 1];
    at += 2;
    if (marker == 0xD9) return cost;
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (at + 2 > size) break;
    const size_t length = static_cast<size_t>(be16(data + at));
    if (length < 2) return cost;
    const uint8_t* payload = data + at + 2;
    const size_t available = std::min(length, size - at) - 2;
    if (is_frame_marker(marker)) {
      if (cost.frame_marker != 0) return cost;  // a second frame: libjpeg refuses it
      cost.frame_marker = marker;
      frame_usable = read_frame(payload, std::min(length - 2, available), cost, frame);
      if (!cost.frame_read) break;
    } else if (marker == 0xDA) {
      if (cost.frame_marker == 0) return cost;
      ++cost.scans;
      if (frame_usable) cost.steps += scan_header_steps(payload, std::min(length - 2, available), frame, cost.frame_marker);
    }
    at += length;
  }
  cost.ran_out = true;
  return cost;
}

}  // namespace taviren::port
