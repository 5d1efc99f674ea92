// Pair codes of a whole picture: the strip output's reduction without the
// packing into plane bytes.
#include "display/pair_codes.h"

#include <array>

#include "display/color_pixel.h"
#include "display/pseudo_color_tables.h"

namespace taviren::display {

void make_pair_code_tables(const Palette& palette, const PairCodeRule& rule, const DisplayKernels& kernels,
                           PairCodeTables& tables) {
  make_pair_tables(palette, rule.flicker_limit, tables.mixed, tables.pairs);
  kernels.make_pair_lookup(tables.pairs, tables.lookup);
  if (kernels.reduce_color_lines != nullptr) make_cell_table(tables.lookup, tables.mixed, tables.cells);
}

void draw_pair_codes(const PairCodeTables& tables, const PairCodeRule& rule, const DisplayKernels& kernels,
                     const Slot* samples, int32_t width, int32_t height, ErrorLines& error_lines, uint8_t* codes) {
  // Line y reads error line A when y is odd, B when it is even, as the
  // strip output's lines do; each line hands the other to the line below.
  const auto lines_of = [&error_lines](int32_t y) {
    return (y & 1) != 0 ? std::array{error_lines.a.data(), error_lines.b.data()}
                        : std::array{error_lines.b.data(), error_lines.a.data()};
  };
  const auto row = static_cast<size_t>(width);
  if (kernels.reduce_color_lines != nullptr && rule.error_limit >= 0) {
    for (int32_t y = 0, lines = 0; y < height; y += lines) {
      lines = group_lines(height - y);
      const auto [cur, next] = lines_of(y);
      ColorLineGroup group{lines, width, {}, {}, cur, next, rule.error_limit, rule.error_from_sample};
      for (size_t j = 0; j < static_cast<size_t>(lines); ++j) {
        group.samples[j] = samples + (static_cast<size_t>(y) + j) * row;
        group.codes[j] = codes + (static_cast<size_t>(y) + j) * row;
      }
      kernels.reduce_color_lines(group, tables.cells);
    }
    return;
  }
  const ColorRule color{rule.error_limit, rule.error_from_sample};
  for (int32_t y = 0; y < height; ++y) {
    const auto [cur, next] = lines_of(y);
    const OutputLine line{static_cast<int16_t>(y & 1), 0, cur, next};
    for (int32_t x = 0; x < width; ++x) next[x] = ErrorEntry{0, 0, 0};
    const Slot* s = samples + static_cast<size_t>(y) * row;
    uint8_t* out = codes + static_cast<size_t>(y) * row;
    ErrorEntry in = cur[0];
    for (int32_t x = 0; x < width; ++x)
      out[x] = static_cast<uint8_t>(reduce_color(tables.lookup, tables.mixed, s[x][0], s[x][1], s[x][2], line, x, color, in));
  }
}

}  // namespace taviren::display
