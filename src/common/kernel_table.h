// The kernels of a run: the inner loops that exist as plain scalar code and
// as vector code that must give the same bits. A run fills one table when it
// starts, from one question to the processor, and every stage calls through
// it; the tests run the plain table and the fast ones side by side.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

namespace decode {
struct DecodeRun;
struct ScanPosition;
}

struct PseudoColorTable;
// As in color_tables.h; a file that includes both would not build if the
// two ever differed.
using ColorPairLookup = std::array<int16_t, 4096>;

namespace scan {
struct ScanRun;
}

namespace display {
struct CellTable;
struct ColorLineGroup;
struct GreyLineGroup;
}  // namespace display

// What the kernels of a table may use: nothing but scalar code, SSE2 (every
// x86-64), or AVX2 with BMI2.
enum class KernelLevel : uint8_t { plain, sse2, avx2 };

struct KernelTable {
  KernelLevel level;

  // One MCU of the scan, after its restart check: the four block decoders
  // of block_decoder.h on the scan positions.
  using McuDecoder = void (*)(decode::DecodeRun& run, const std::array<decode::ScanPosition, 3>& positions, int count);
  McuDecoder decode_mcu;
  McuDecoder decode_mcu_luma;
  McuDecoder decode_mcu_dc;
  McuDecoder decode_mcu_luma_dc;

  // The inverse DCT of one block, and of two blocks at once.
  void (*inverse_dct)(int16_t* block);
  void (*inverse_dct_pair)(int16_t* first, int16_t* second);

  // YCbCr to RGB of one MCU into the strip from column x0, for the three
  // samplings that have a converter of their own.
  using McuConverter = void (*)(scan::ScanRun& run, int32_t x0);
  McuConverter convert_mcu_h1v1;
  McuConverter convert_mcu_h2v1;
  McuConverter convert_mcu_h2v2;
  // The converter made for luminance sampled h x v (1..4 each) over
  // chrominance 1 x 1, null outside those samplings. A scan takes it for
  // the samplings that have no field of their own above.
  McuConverter (*converter_for_luma)(int h, int v);

  // Whether a displaying pass leaves out the transform and conversion of
  // the columns nobody sees (the plain table does every column).
  bool skips_hidden_columns;

  // The strip output's reductions of a group of lines; null where the
  // output goes line by line with the plain rule.
  void (*reduce_color_lines)(const display::ColorLineGroup& group, const display::CellTable& table);
  void (*reduce_grey_lines)(const display::GreyLineGroup& group);

  // The nearest usable pair of every cell of the colour grid.
  void (*make_pair_lookup)(const PseudoColorTable& table, ColorPairLookup& lookup);
};

}  // namespace taviren
