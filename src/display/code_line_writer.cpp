// Codes to plane bytes, 16 pixels at a time: bytes are reversed in each
// group of eight so that the first pixel lands in bit 7; shifting bit k of
// every code up to bit 7 of its byte then lets one mask collect plane k of
// the low members (k = 0..3) or of the high members (k = 4..7), two plane
// bytes at once.
//
// Without an observer nobody can tell one write_plane_bytes call from
// another, so the line's bytes are gathered first and stored with one run
// per page; with one, every byte goes through the same calls as on the
// plain path.
#include "display/code_line_writer.h"

#include <array>
#include <cstring>

#include "display/display_model.h"
#include "display/pair_display.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taviren::display {

#if defined(__SSE2__)

namespace {

// Plane bytes of one line: planes[k] for k = 0..3 the low members' planes,
// 4..7 the high members'; byte b covers pixels 8b..8b + 7.
using LinePlanes = std::array<std::array<uint8_t, kScreenWidth / 8 + 2>, 8>;

void pack_planes(int32_t cols, uint8_t* codes, LinePlanes& planes) {
  const int32_t padded = (cols + 15) & ~15;
  std::memset(codes + cols, 0, static_cast<size_t>(padded - cols));
  for (int32_t x = 0; x < cols; x += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + x));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    for (int k = 0; k < 8; ++k) {
      const auto bits = static_cast<uint16_t>(_mm_movemask_epi8(_mm_sll_epi16(v, _mm_cvtsi32_si128(7 - k))));
      // Low byte: pixels x..x + 7; high byte: the next eight.
      const uint8_t two[2] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
      std::memcpy(planes[static_cast<size_t>(k)].data() + x / 8, two, 2);
    }
  }
}

}  // namespace

void draw_codes(PairDisplay& run, const OutputLine& line, int32_t cols, uint8_t* codes) {
  LinePlanes planes;
  pack_planes(cols, codes, planes);
  const int32_t bytes = (cols + 7) / 8;
  const auto lane_word = [&planes](size_t k0, int32_t b) {
    const auto at = static_cast<size_t>(b);
    return static_cast<uint32_t>(planes[k0][at]) | static_cast<uint32_t>(planes[k0 + 1][at]) << 8 |
           static_cast<uint32_t>(planes[k0 + 2][at]) << 16 | static_cast<uint32_t>(planes[k0 + 3][at]) << 24;
  };
  if (run.display.observer != nullptr) {
    for (int32_t b = 0; b < bytes; ++b)
      flush_pair_bytes(run, line.parity, static_cast<int16_t>(line.offset + b), lane_word(0, b), lane_word(4, b));
    return;
  }
  if (bytes == 0) return;
  // Page `parity` gets the high members; page 0 is the drawing page after
  // a line's last flush.
  const std::array<const uint8_t*, 4> lo = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
  const std::array<const uint8_t*, 4> hi = {planes[4].data(), planes[5].data(), planes[6].data(), planes[7].data()};
  write_plane_runs(run, static_cast<int16_t>(1 - line.parity), line.offset, bytes, lo);
  write_plane_runs(run, line.parity, line.offset, bytes, hi);
  select_drawing_page(run, 0);
}

#else

// Only the fast kernel tables draw codes, and a build without SSE2 has none.
void draw_codes(PairDisplay&, const OutputLine&, int32_t, uint8_t*) {}

#endif

}  // namespace taviren::display
