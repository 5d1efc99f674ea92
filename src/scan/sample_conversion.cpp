// Sample conversion: one decoded MCU (McuBlocks) into the strip planes at its
// place in the current MCU row. Colour pictures get their chrominance
// repeated up to the luminance grid and converted from YCbCr to RGB; the
// monochrome and one-eighth modes and greyscale pictures get luminance bytes.
//
// Block values are 16 * (sample - 128). Component c of McuBlocks is scan
// position c, so its sampling factors are those of the frame component that
// scan entry c names; the block decoders fill the blocks the same way.
//
// All arithmetic is 16-bit: sums wrap (fixed16::add / sub) and a product with
// a constant keeps only the upper half of its 32-bit result (fixed16::mul_hi).
#include "scan/sample_conversion.h"

#include <algorithm>
#include <array>

#include "common/fixed16.h"
#include "scan/pixel_terms.h"
#include "scan/scan_run.h"
#include "scan/converter_grid.h"

namespace taviren::scan {
namespace {

using fixed16::add;
using fixed16::mul_hi;
using fixed16::sub;

const ComponentInfo& scan_component_info(ScanRun& run, int c) {
  const DecoderState& d = run.entropy.decoder;
  return d.components[static_cast<size_t>(d.scan_components[static_cast<size_t>(c)].component)];
}

uint8_t* strip_row(ScanRun& run, int plane, int i) {
  return run.strip.row_pointers[static_cast<size_t>(plane)][static_cast<size_t>(i)];
}

const int16_t* block_of(ScanRun& run, int c, int b) { return run.entropy.mcu.blocks[static_cast<size_t>(c)][static_cast<size_t>(b)].data(); }

// The sample stepping of one component along one output row.
//
// The counter drops by Hc per output pixel; when it reaches 0 or below it is
// set (not raised) to Hmax and the next source sample is loaded. So every
// source sample covers ceil(Hmax / Hc) output pixels. Example, Hc = 2 and
// Hmax = 3: counter 0 -> -2 (load column 0, set 3), 3 -> 1 (repeat),
// 1 -> -1 (load column 1, set 3), ...: two pixels per sample, and the 24
// output columns of the MCU use 12 of the component's 16 samples. As
// ceil(Hmax / Hc) >= Hmax / Hc, at most 8 * Hc samples are loaded, so the walk
// stays inside the component's Hc block columns.
struct SampleWalk {
  int c;               // component of McuBlocks
  int16_t h_step;      // Hc
  int16_t h_max;       // Hmax
  int16_t counter;
  int16_t column;        // 0..7 within the block; starts past the end
  int16_t block_column;  // starts before the first
  int16_t block_row;     // of source row s = i * Vc / Vmax
  int16_t row_offset;    // (s mod 8) * 8
  int16_t sample;
};

SampleWalk start_walk(ScanRun& run, int c, int i) {
  const DecoderState& d = run.entropy.decoder;
  const ComponentInfo& info = scan_component_info(run, c);
  const int s = i * info.v_sampling / d.max_v_sampling;
  SampleWalk w{};
  w.c = c;
  w.h_step = info.h_sampling;
  w.h_max = d.max_h_sampling;
  w.counter = 0;
  w.column = 8;
  w.block_column = -1;
  w.block_row = static_cast<int16_t>(s / 8);
  w.row_offset = static_cast<int16_t>((s % 8) * 8);
  return w;
}

int16_t next_sample(ScanRun& run, SampleWalk& w) {
  w.counter = static_cast<int16_t>(w.counter - w.h_step);
  if (w.counter <= 0) {
    w.counter = w.h_max;
    if (++w.column > 7) {
      w.column = 0;
      ++w.block_column;
    }
    w.sample = block_of(run, w.c, w.block_column * 4 + w.block_row)[w.row_offset + w.column];
  }
  return w.sample;
}

void store_pixel(uint8_t* red, uint8_t* green, uint8_t* blue, int x, int16_t luma, ChromaTerms t) {
  red[x] = component_byte(add(luma, t.red));
  green[x] = component_byte(sub(luma, t.green));
  blue[x] = component_byte(add(luma, t.blue));
}

// The terms of the 64 samples of block 0 of Cb and Cr, in row-major order.
using BlockTerms = std::array<ChromaTerms, 64>;

BlockTerms block_terms(ScanRun& run) {
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  BlockTerms terms;
  for (size_t k = 0; k < 64; ++k) terms[k] = chroma_terms(cb[k], cr[k]);
  return terms;
}

// 16 pixels of one output row from their luminance block rows and the terms
// of their 8 chrominance samples, each serving two neighbouring pixels. Kept
// in plain arrays of 16-bit lanes, so that the compiler can do each channel
// with vector instructions.
void store_double_width_row(uint8_t* red, uint8_t* green, uint8_t* blue, const int16_t* left, const int16_t* right,
                            const ChromaTerms* terms) {
  std::array<int16_t, 16> luma, to_red, to_green, to_blue;
  for (size_t n = 0; n < 8; ++n) {
    luma[n] = luma_term(left[n]);
    luma[n + 8] = luma_term(right[n]);
  }
  for (size_t n = 0; n < 16; ++n) {
    to_red[n] = terms[n / 2].red;
    to_green[n] = terms[n / 2].green;
    to_blue[n] = terms[n / 2].blue;
  }
  for (size_t n = 0; n < 16; ++n) red[n] = component_byte(add(luma[n], to_red[n]));
  for (size_t n = 0; n < 16; ++n) green[n] = component_byte(sub(luma[n], to_green[n]));
  for (size_t n = 0; n < 16; ++n) blue[n] = component_byte(add(luma[n], to_blue[n]));
}

// One MCU whose luminance is sampled H x V and both chrominance components
// 1 x 1: the terms of each chrominance sample once, serving H pixels of V
// rows, and each output row built in arrays of 16-bit lanes (as
// store_double_width_row), which the compiler does channel by channel with
// vector instructions. The same bytes as convert_mcu, whose walk gives
// luminance sample (row i, column m) and chrominance sample (i / V, m / H).
template <int H, int V>
void convert_mcu_luma_sampled(ScanRun& run, int32_t x0) {
  const BlockTerms terms = block_terms(run);
  for (int i = 0; i < 8 * V; ++i) {
    std::array<int16_t, 8 * H> luma, to_red, to_green, to_blue;
    for (int j = 0; j < H; ++j) {
      const int16_t* y = block_of(run, 0, j * 4 + i / 8) + (i % 8) * 8;
      for (size_t n = 0; n < 8; ++n) luma[static_cast<size_t>(j) * 8 + n] = luma_term(y[n]);
    }
    const ChromaTerms* t = terms.data() + (i / V) * 8;
    for (size_t n = 0; n < 8 * H; ++n) {
      to_red[n] = t[n / H].red;
      to_green[n] = t[n / H].green;
      to_blue[n] = t[n / H].blue;
    }
    uint8_t* red = strip_row(run, 0, i) + x0;
    uint8_t* green = strip_row(run, 1, i) + x0;
    uint8_t* blue = strip_row(run, 2, i) + x0;
    for (size_t n = 0; n < 8 * H; ++n) red[n] = component_byte(add(luma[n], to_red[n]));
    for (size_t n = 0; n < 8 * H; ++n) green[n] = component_byte(sub(luma[n], to_green[n]));
    for (size_t n = 0; n < 8 * H; ++n) blue[n] = component_byte(add(luma[n], to_blue[n]));
  }
}

}  // namespace

McuConverter converter_for_luma(int h, int v) {
  return converter_from_grid(h, v, []<int H, int V>() -> McuConverter { return convert_mcu_luma_sampled<H, V>; });
}

// (v + 8) / 16 truncates toward zero, so the rounding is uneven around 0:
// -2048 -> -2040 / 16 = -127 -> 1; -24 -> -16 / 16 = -1 -> 127;
// -20 -> -12 / 16 = 0 -> 128.
uint8_t luminance_byte(int16_t v) {
  const int level = add(v, 8) / 16 + 128;
  if (level < 0) return 0;
  if (level > 255) return 255;
  return static_cast<uint8_t>(level);
}

void convert_mcu(ScanRun& run, int32_t x0) {
  const DecoderState& d = run.entropy.decoder;
  const int rows = 8 * d.max_v_sampling;
  const int width = 8 * d.max_h_sampling;
  for (int i = 0; i < rows; ++i) {
    SampleWalk yw = start_walk(run, 0, i), cbw = start_walk(run, 1, i), crw = start_walk(run, 2, i);
    uint8_t* red = strip_row(run, 0, i) + x0;
    uint8_t* green = strip_row(run, 1, i) + x0;
    uint8_t* blue = strip_row(run, 2, i) + x0;
    for (int m = 0; m < width; ++m) {
      const int16_t y = next_sample(run, yw);
      const int16_t cb = next_sample(run, cbw);
      const int16_t cr = next_sample(run, crw);
      store_pixel(red, green, blue, m, luma_term(y), chroma_terms(cb, cr));
    }
  }
}

void convert_mcu_h1v1(ScanRun& run, int32_t x0) {
  const int16_t* y = block_of(run, 0, 0);
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  for (int i = 0; i < 8; ++i) {
    uint8_t* red = strip_row(run, 0, i) + x0;
    uint8_t* green = strip_row(run, 1, i) + x0;
    uint8_t* blue = strip_row(run, 2, i) + x0;
    // Channel by channel in 16-bit lanes, as in store_double_width_row.
    std::array<int16_t, 8> luma;
    for (size_t n = 0; n < 8; ++n) luma[n] = luma_term(y[i * 8 + n]);
    const int16_t* cb_row = cb + i * 8;
    const int16_t* cr_row = cr + i * 8;
    for (size_t n = 0; n < 8; ++n) red[n] = component_byte(add(luma[n], mul_hi(kCrToRed, cr_row[n])));
    for (size_t n = 0; n < 8; ++n)
      green[n] = component_byte(sub(luma[n], add(mul_hi(kCbToGreen, cb_row[n]), mul_hi(kCrToGreen, cr_row[n]))));
    for (size_t n = 0; n < 8; ++n) blue[n] = component_byte(add(luma[n], mul_hi(kCbToBlue, cb_row[n])));
  }
}

void convert_mcu_h2v1(ScanRun& run, int32_t x0) {
  const BlockTerms terms = block_terms(run);
  // Luminance block 0 gives output columns 0..7, block 4 (block column 1)
  // columns 8..15.
  for (int i = 0; i < 8; ++i)
    store_double_width_row(strip_row(run, 0, i) + x0, strip_row(run, 1, i) + x0, strip_row(run, 2, i) + x0,
                           block_of(run, 0, 0) + i * 8, block_of(run, 0, 4) + i * 8, terms.data() + i * 8);
}

void convert_mcu_h2v2(ScanRun& run, int32_t x0) {
  const BlockTerms terms = block_terms(run);
  // Rows 0..7 come from luminance blocks 0 and 4, rows 8..15 from 1 and 5
  // (block h * 4 + v); chrominance row i / 2 serves two output rows.
  for (int i = 0; i < 16; ++i)
    store_double_width_row(strip_row(run, 0, i) + x0, strip_row(run, 1, i) + x0, strip_row(run, 2, i) + x0,
                           block_of(run, 0, i / 8) + (i % 8) * 8, block_of(run, 0, 4 + i / 8) + (i % 8) * 8,
                           terms.data() + (i / 2) * 8);
}

void convert_luma(ScanRun& run, int32_t x0) {
  const DecoderState& d = run.entropy.decoder;
  const int rows = 8 * d.max_v_sampling;
  const int width = 8 * d.max_h_sampling;
  for (int i = 0; i < rows; ++i) {
    SampleWalk yw = start_walk(run, 0, i);
    uint8_t* out = strip_row(run, 0, i) + x0;
    for (int m = 0; m < width; ++m) out[m] = luminance_byte(next_sample(run, yw));
  }
}

void convert_luma_direct(ScanRun& run, int32_t x0) {
  const DecoderState& d = run.entropy.decoder;
  const int rows = 8 * d.max_v_sampling;
  for (int i = 0; i < rows; ++i) {
    uint8_t* out = strip_row(run, 0, i) + x0;
    for (int j = 0; j < d.max_h_sampling; ++j) {
      const int16_t* y = block_of(run, 0, j * 4 + i / 8) + (i % 8) * 8;
      for (int n = 0; n < 8; ++n) out[j * 8 + n] = luminance_byte(y[n]);
    }
  }
}

// One byte per luminance block of the MCU. With sampling 2x2, 1x1, 1x1 the
// MCU becomes a 2 x 2 square from blocks 0, 4 (top) and 1, 5 (bottom); with
// luminance below the maximum a block's DC value is repeated.
void convert_dc_eighth(ScanRun& run, int32_t x0) {
  const DecoderState& d = run.entropy.decoder;
  const ComponentInfo& yi = scan_component_info(run, 0);
  for (int i = 0; i < d.max_v_sampling; ++i) {
    const int r = i * yi.v_sampling / d.max_v_sampling;
    uint8_t* out = strip_row(run, 0, i) + x0 / 8;
    for (int s = 0; s < d.max_h_sampling; ++s) {
      const int b = s * yi.h_sampling / d.max_h_sampling;
      out[s] = luminance_byte(block_of(run, 0, b * 4 + r)[0]);
    }
  }
}

}  // namespace taviren::scan
