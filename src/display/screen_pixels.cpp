// Video memory to palette indices and to the perceived screen.
#include "taviren/screen_pixels.h"

namespace taviren {
namespace {

constexpr int kLineBytes = kScreenWidth / 8;

uint8_t video_byte(const DisplayModel& screen, int page, int plane, int offset) {
  // Written by the main flow with relaxed atomic stores; see the model. The
  // compiler's own atomic load is std::atomic_ref's, and builds where the
  // C++ library has no atomic_ref yet (the page's).
  return __atomic_load_n(&screen.planes[static_cast<size_t>(page)][static_cast<size_t>(plane)][static_cast<size_t>(offset)],
                         __ATOMIC_RELAXED);
}

// Byte b of a plane spread over 8 bytes, one a pixel, leftmost pixel (bit 7)
// in the lowest byte: 0x81 -> 0x01000000'00000001. Or-ing the four planes'
// spreads, shifted by the plane's bit, gives eight palette indices at once.
struct SpreadTable {
  std::array<uint64_t, 256> of;
  constexpr SpreadTable() : of() {
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned k = 0; k < 8; ++k) of[b] |= static_cast<uint64_t>((b >> (7 - k)) & 1) << (8 * k);
  }
};
constexpr SpreadTable spread;

}  // namespace

void video_line_indices(const DisplayModel& screen, int page, int line, uint8_t* out) {
  page &= 1;
  for (int xb = 0; xb < kLineBytes; ++xb, out += 8) {
    const int offset = line * kLineBytes + xb;
    const uint64_t indices =
        spread.of[video_byte(screen, page, 0, offset)] | spread.of[video_byte(screen, page, 1, offset)] << 1 |
        spread.of[video_byte(screen, page, 2, offset)] << 2 | spread.of[video_byte(screen, page, 3, offset)] << 3;
    for (int k = 0; k < 8; ++k) out[k] = static_cast<uint8_t>(indices >> (8 * k));
  }
}

void screen_line_indices(const DisplayModel& screen, int page, int y, uint8_t* out) {
  video_line_indices(screen, page, (screen.display_start + y) % kScreenHeight, out);
}

void screen_indices(const DisplayModel& screen, int page, uint8_t* out) {
  for (int y = 0; y < kScreenHeight; ++y)
    screen_line_indices(screen, page, y, out + static_cast<size_t>(y) * kScreenWidth);
}

PaletteColours palette_colours(const std::array<std::array<uint8_t, 3>, 16>& rgb4) {
  PaletteColours colours{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c) colours[i][c] = static_cast<uint8_t>((rgb4[i][c] & 15) * 17);
  return colours;
}

PairMeans pair_means(const PaletteColours& colours) {
  PairMeans means{};
  for (size_t a = 0; a < 16; ++a)
    for (size_t b = 0; b < 16; ++b)
      for (size_t c = 0; c < 3; ++c) means[a * 16 + b][c] = static_cast<uint8_t>((colours[a][c] + colours[b][c]) / 2);
  return means;
}

void perceived_line(const DisplayModel& screen, const PairMeans& means, int y, uint8_t* out_rgb) {
  std::array<uint8_t, kScreenWidth> first, second;
  screen_line_indices(screen, 0, y, first.data());
  screen_line_indices(screen, 1, y, second.data());
  for (size_t i = 0; i < first.size(); ++i, out_rgb += 3) {
    const auto& m = means[static_cast<size_t>(first[i]) * 16 + second[i]];
    out_rgb[0] = m[0];
    out_rgb[1] = m[1];
    out_rgb[2] = m[2];
  }
}

void perceived_screen(const DisplayModel& screen, uint8_t* out_rgb) {
  const PairMeans means = pair_means(palette_colours(screen.palette));
  for (int y = 0; y < kScreenHeight; ++y)
    perceived_line(screen, means, y, out_rgb + static_cast<size_t>(y) * kScreenWidth * 3);
}

}  // namespace taviren
