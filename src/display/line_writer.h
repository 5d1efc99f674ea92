// What every strip output routine shares: where an output line goes on the
// screen (scrolling once the picture passes line 400), which error line it
// reads and which it fills, the error diffusion, and the packing of pair
// codes into plane bytes for both pages. Internal to the strip output.
#pragma once

#include <array>
#include <cstdint>

#include "common/fixed16.h"
#include "display/color_tables.h"
#include "display/display_model.h"
#include "display/pair_display.h"

namespace taviren::display {

// One output line being drawn.
struct OutputLine {
  int16_t parity;    // of the picture line: page parity shows the high members
  int16_t offset;    // video memory offset of the line's first byte
  ErrorEntry* cur;   // the errors that reach this line
  ErrorEntry* next;  // the errors this line hands to the line below
};

// Picture line y from line 400 on reuses video line y mod 400 and scrolls it
// to the bottom of the screen first, so a tall picture ends showing its last
// 400 lines. 400 is even, so the parity is that of y either way. Error line
// A is the current one on odd lines and B on even ones: line 0 reads B,
// which nothing has written yet.
// output_line_at gives the same line without the scroll, for a routine that
// works out lines ahead of drawing them.
// A fitted picture, never taller than the screen, starts at top_line.
inline OutputLine output_line_at(PairDisplay& run, int32_t y) {
  y %= kScreenHeight;
  const auto parity = static_cast<int16_t>(y & 1);
  ErrorLines& e = run.error_lines;
  return OutputLine{parity, static_cast<int16_t>((y + run.top_line) * 80 + run.center_offset),
                    parity != 0 ? e.a.data() : e.b.data(), parity != 0 ? e.b.data() : e.a.data()};
}

inline OutputLine begin_output_line(PairDisplay& run, int32_t y) {
  if (y >= kScreenHeight) gdc_scroll(run, static_cast<int16_t>(y % kScreenHeight));
  return output_line_at(run, y);
}

// Rows of the strip that hold picture lines: all 8 * Vmax but in the last
// strip, which stops at the picture's height.
inline int32_t strip_picture_rows(const StripInput& strip, int32_t y0) {
  const int32_t rows = 8 * strip.max_v_sampling;
  return y0 + rows > strip.image_height ? strip.image_height - y0 : rows;
}

// Lines of a one-eighth strip, which holds one row per block row in its
// first Vmax rows; the last strip stops at the block rows the picture has:
// with H = 20 and Vmax = 2, the strip at y0 = 16 has (20 - 16 + 7) / 8 = 1.
inline int32_t eighth_strip_lines(const StripInput& strip, int32_t y0) {
  const int32_t h = strip.image_height;
  const int32_t vmax = strip.max_v_sampling;
  return (h + 7) / 8 < y0 / 8 + vmax ? (h - y0 + 7) / 8 : vmax;
}

inline int32_t at_most_screen_width(int32_t cols) { return cols < kScreenWidth ? cols : kScreenWidth; }

inline int16_t limit_to_level(int32_t v) { return static_cast<int16_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Error d of the pixel at x, in 1/8 level units: 3/8 to the right, 3/8 below,
// 2/8 below right, which the next pixels take back with >> 3. Entry x + 1
// may be entry cols, which no pixel reads and no line clears; it keeps
// collecting, so the sums wrap at 16 bits, visibly.
// Returns the new value on the right, which is all the next pixel reads: the
// callers hand it on in a register instead of reading it back, so that the
// chain from pixel to pixel does not wait on a store.
inline int16_t diffuse(int16_t& right, int16_t& below, int16_t& below_right, int32_t d) {
  const int16_t on_right = fixed16::wrap(right + 3 * d);
  right = on_right;
  below = fixed16::wrap(below + 3 * d);
  below_right = fixed16::wrap(below_right + 2 * d);
  return on_right;  // a local: the stores below may not be read back first
}

// A nibble spread over four byte lanes: bit k of the nibble becomes bit 0 of
// byte k. A 32-bit word then collects eight pixels of four planes at once:
// shifting it left by one moves every lane on by one pixel, and after eight
// pixels byte k holds plane k's byte, first pixel in bit 7. Eight shifts
// never carry a bit into the next lane. Example: codes 0x5, 0xA give
// ((0x00010001 << 1) | 0x01000100) = 0x01020102: planes 0 and 2 hold 10b,
// planes 1 and 3 hold 01b.
inline constexpr std::array<uint32_t, 16> kPlaneLanes = [] {
  std::array<uint32_t, 16> lanes{};
  for (uint32_t n = 0; n < 16; ++n)
    for (uint32_t k = 0; k < 4; ++k) lanes[n] |= ((n >> k) & 1u) << (8 * k);
  return lanes;
}();

inline uint8_t lane(uint32_t planes, int k) { return static_cast<uint8_t>(planes >> (8 * k)); }

// Page `parity` gets the high members, the other page the low ones; page 0 is
// the drawing page afterwards.
inline void flush_pair_bytes(PairDisplay& run, int16_t parity, int16_t offset, uint32_t lo, uint32_t hi) {
  if (parity != 0) {
    select_drawing_page(run, 0);
    write_plane_bytes(run, offset, lane(lo, 0), lane(lo, 1), lane(lo, 2), lane(lo, 3));
    select_drawing_page(run, 1);
    write_plane_bytes(run, offset, lane(hi, 0), lane(hi, 1), lane(hi, 2), lane(hi, 3));
    select_drawing_page(run, 0);
  } else {
    select_drawing_page(run, 1);
    write_plane_bytes(run, offset, lane(lo, 0), lane(lo, 1), lane(lo, 2), lane(lo, 3));
    select_drawing_page(run, 0);
    write_plane_bytes(run, offset, lane(hi, 0), lane(hi, 1), lane(hi, 2), lane(hi, 3));
  }
}

// Draws columns 0..cols-1 of a line; code_of(x) reduces column x to its pair
// code hi * 16 + lo, diffusing its error, strictly left to right. A last byte
// with fewer than eight pixels is filled with palette index 0 on the right.
template <typename CodeOf>
inline void draw_line(PairDisplay& run, const OutputLine& line, int32_t cols, CodeOf code_of) {
  auto offset = line.offset;
  for (int32_t x = 0; x < cols;) {
    const int32_t n = cols - x < 8 ? cols - x : 8;
    uint32_t lo = 0;
    uint32_t hi = 0;
    for (int32_t k = 0; k < n; ++k, ++x) {
      const uint32_t code = code_of(x);
      lo = (lo << 1) | kPlaneLanes[code & 15];
      hi = (hi << 1) | kPlaneLanes[(code >> 4) & 15];
    }
    flush_pair_bytes(run, line.parity, offset, lo << (8 - n), hi << (8 - n));
    offset = static_cast<int16_t>(offset + 1);
  }
}

}  // namespace taviren::display
