// A colour picture with its .rgb palette, shown end to end: the pages the
// viewer writes (--pages) must be what a plain model computes from the
// picture as the viewer decoded it (--decoded) and the palette file. The
// model below is written from the description of the pseudo colours and the
// dithering, with a whole-picture error array instead of two error lines.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// Encodes a small JPEG for each case, runs the viewer on it with a palette file beside it, and
// predicts both pages. build_model turns the palette and a flicker limit into a table from colour
// to palette pair, and expected_pages sends the samples through that table while it spreads the
// error. The samples come from the viewer's own decoded picture, so a difference points at colour
// choice, dithering or placement, not at JPEG decoding.
struct Rgb {
  int r, g, b;
};

// A code holds two palette indices, high member times 16 plus low member: 0x30 pairs entries 3 and
// 0. mixed is indexed by code, lookup by 4 bits each of red, green and blue.
struct Model {
  std::array<Rgb, 16> palette;
  std::array<Rgb, 256> mixed;
  std::array<int, 4096> lookup;
};

Model build_model(const std::array<Rgb, 16>& p, int flicker_limit) {
  Model m;
  m.palette = p;
  for (int hi = 0; hi < 16; ++hi)
    for (int lo = 0; lo < 16; ++lo)
      m.mixed[hi * 16 + lo] = {(p[hi].r + p[lo].r) >> 1, (p[hi].g + p[lo].g) >> 1, (p[hi].b + p[lo].b) >> 1};
  struct Entry {
    Rgb mix;
    int code, flicker;
  };
  std::vector<Entry> usable;
  // Rounds down, where a plain / rounds towards zero: 17 gives 1 but -17 gives -2. The squares
  // below therefore depend on subtracting lo from hi in this order.
  auto floor16 = [](int d) { return d >= 0 ? d / 16 : -((-d + 15) / 16); };
  for (int hi = 0; hi < 16; ++hi)
    for (int lo = 0; lo <= hi; ++lo) {
      const int dr = floor16(p[hi].r - p[lo].r), dg = floor16(p[hi].g - p[lo].g), db = floor16(p[hi].b - p[lo].b);
      const int f = 3 * dr * dr + 6 * dg * dg + db * db;
      // Greys 0 and 68 differ by 4 in each channel, so f is 160 and passes a limit of 250; black
      // and white give 2250. A colour paired with itself gives 0, so usable has entries at any
      // limit from 0 up.
      if (f > flicker_limit) continue;
      const Rgb mix = m.mixed[hi * 16 + lo];
      bool merged = false;
      for (Entry& e : usable)
        if (e.mix.r == mix.r && e.mix.g == mix.g && e.mix.b == mix.b) {
          // The pair with less flicker takes over the place of the earlier one, which keeps the
          // order that settles ties below. At a limit of 1000, code 0x20 mixes to grey 68 with f
          // 640 until the pure 0x33 replaces it.
          if (e.flicker > f) e = {mix, hi * 16 + lo, f};
          merged = true;
          break;
        }
      if (!merged) usable.push_back({mix, hi * 16 + lo, f});
    }
  for (int cell = 0; cell < 4096; ++cell) {
    const int r4 = cell >> 8, g4 = (cell >> 4) & 15, b4 = cell & 15;
    int best = 0, best_d = 1 << 30;
    for (size_t i = 0; i < usable.size(); ++i) {
      const Rgb& c = usable[i].mix;
      // Mixes are cut to 5 bits and cell values doubled to match, so 255 becomes 31 against 30 for
      // the top cell. On equal distance the earlier entry stays.
      const int d = 3 * ((c.r >> 3) - 2 * r4) * ((c.r >> 3) - 2 * r4) + 6 * ((c.g >> 3) - 2 * g4) * ((c.g >> 3) - 2 * g4) +
                    ((c.b >> 3) - 2 * b4) * ((c.b >> 3) - 2 * b4);
      if (d < best_d) best_d = d, best = static_cast<int>(i);
    }
    m.lookup[static_cast<size_t>(cell)] = usable[static_cast<size_t>(best)].code;
  }
  return m;
}

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Expected page indices (640 x 400) of both pages for output samples s
// (w x h, RGB), drawn from screen column `left`.
std::array<std::vector<uint8_t>, 2> expected_pages(const Model& m, const std::vector<Rgb>& s, int w, int h, int left,
                                                   int error_limit, int algorithm) {
  std::array<std::vector<uint8_t>, 2> pages = {std::vector<uint8_t>(640 * 400, 0), std::vector<uint8_t>(640 * 400, 0)};
  // The extra column and row take what spreads past the right and bottom edges, so the writes need
  // no bounds test.
  std::vector<Rgb> err(static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1), Rgb{0, 0, 0});
  auto e = [&](int x, int y) -> Rgb& { return err[static_cast<size_t>(y) * static_cast<size_t>(w + 1) + static_cast<size_t>(x)]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb in = s[static_cast<size_t>(y * w + x)];
      const Rgb inc = e(x, y);
      Rgb v = in;
      // Sums are in eighths, so a limit of 800 means 100 levels. One channel over the limit drops
      // the correction for all three.
      if (std::abs(inc.r) <= error_limit && std::abs(inc.g) <= error_limit && std::abs(inc.b) <= error_limit)
        v = {clamp255(in.r + (inc.r >> 3)), clamp255(in.g + (inc.g >> 3)), clamp255(in.b + (inc.b >> 3))};
      const int code = m.lookup[static_cast<size_t>((v.r >> 4) * 256 + (v.g >> 4) * 16 + (v.b >> 4))];
      const Rgb mix = m.mixed[static_cast<size_t>(code)];
      // Algorithm 0 measures from the corrected colour, so earlier error travels on; otherwise
      // only the pixel's own input counts.
      const Rgb base = algorithm == 0 ? v : in;
      const Rgb d = {base.r - mix.r, base.g - mix.g, base.b - mix.b};
      auto spread = [&](Rgb& t, int k) { t = {t.r + k * d.r, t.g + k * d.g, t.b + k * d.b}; };
      // The weights add up to 8, matching the shift by 3 on use: a difference of 10 sends 30, 30
      // and 20.
      spread(e(x + 1, y), 3);
      spread(e(x, y + 1), 3);
      spread(e(x + 1, y + 1), 2);
      const int p = y & 1;  // page p shows the high member on line y
      pages[static_cast<size_t>(p)][static_cast<size_t>(y * 640 + left + x)] = static_cast<uint8_t>(code >> 4);
      pages[static_cast<size_t>(1 - p)][static_cast<size_t>(y * 640 + left + x)] = static_cast<uint8_t>(code & 15);
    }
  return pages;
}

// The last three fields must agree with the options, which the model does not read: -e gives
// error_limit, -s algorithm and -w flicker_limit.
struct EndToEndCase {
  const char* what;
  int width, height;
  test::Sampling luma;
  std::vector<std::string> options;
  bool half;
  int error_limit, algorithm, flicker_limit;
};

TEST(DisplayEndToEnd, PagesFollowFromTheDecodedPictureAndThePalette) {
  // A palette of near and far colours, so that many pairs mix.
  const uint8_t file_palette[48] = {0, 0, 0,   15, 15, 15, 8, 8, 8,   4, 4, 4,    12, 12, 12, 15, 0, 0,
                                    0, 15, 0,  0, 0, 15,   12, 6, 2,  2, 6, 12,   9, 3, 3,    3, 9, 3,
                                    3, 3, 9,   14, 12, 4,  6, 4, 10,  10, 12, 12};
  std::array<Rgb, 16> palette;
  for (int i = 0; i < 16; ++i)
    palette[static_cast<size_t>(i)] = {file_palette[3 * i] * 17, file_palette[3 * i + 1] * 17, file_palette[3 * i + 2] * 17};

  const std::vector<EndToEndCase> cases = {
      {"defaults, 2x2, several strips", 120, 56, {2, 2}, {}, false, 800, 0, 250},
      {"-e0, no dithering", 120, 56, {2, 2}, {"-e0"}, false, 0, 0, 250},
      {"-e40 -s1, 1x1, odd width", 99, 30, {1, 1}, {"-e40", "-s1"}, false, 40, 1, 250},
      {"-w0 pure colours, 2x1", 64, 24, {2, 1}, {"-w0"}, false, 800, 0, 0},
      {"-w1000 far pairs", 64, 24, {2, 1}, {"-w1000"}, false, 800, 0, 1000},
      {"half size", 128, 64, {2, 2}, {"-m2"}, true, 800, 0, 250},
  };
  for (const EndToEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    test::JpegRecipe recipe;
    recipe.width = c.width;
    recipe.height = c.height;
    recipe.sampling = {{c.luma, {1, 1}, {1, 1}}};
    const std::string jpeg = dir.write("pic.jpg", test::make_jpeg(recipe));
    // The name shares the picture's stem, by which -p0 finds it. The length is explicit because
    // the data starts with zero bytes.
    dir.write("pic.rgb", std::string(reinterpret_cast<const char*>(file_palette), 48));
    std::vector<std::string> args = {"-i0", "-p0", "--pages=" + dir.file("page"), "--decoded=" + dir.file("dec.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(jpeg);
    const test::RunResult r = test::run_taviren(args);
    ASSERT_EQ(r.exit_code, 0) << r.out;

    const test::PngImage decoded = test::read_png(dir.file("dec.png"));
    ASSERT_EQ(decoded.width, c.width);
    ASSERT_EQ(decoded.height, c.height);
    ASSERT_EQ(decoded.channels, 3);
    auto sample = [&](int x, int y) {
      const uint8_t* p = &decoded.pixels[static_cast<size_t>((y * c.width + x) * 3)];
      return Rgb{p[0], p[1], p[2]};
    };
    int w = c.width, h = c.height;
    std::vector<Rgb> samples;
    if (c.half) {
      w = c.width / 2;
      h = c.height / 2;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const Rgb a = sample(2 * x, 2 * y), b = sample(2 * x, 2 * y + 1), d = sample(2 * x + 1, 2 * y),
                    e = sample(2 * x + 1, 2 * y + 1);
          samples.push_back({(a.r + b.r + d.r + e.r) >> 2, (a.g + b.g + d.g + e.g) >> 2, (a.b + b.b + d.b + e.b) >> 2});
        }
    } else {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) samples.push_back(sample(x, y));
    }
    const int shown_width = c.half ? (c.width + 1) / 2 : c.width;
    // Centred, then rounded down to a multiple of 8 columns: width 120 gives 8 * (520 / 16) = 256,
    // not 260.
    const int left = 8 * ((640 - shown_width) / 16);
    const auto expected = expected_pages(build_model(palette, c.flicker_limit), samples, w, h, left, c.error_limit,
                                         c.algorithm);
    for (int page = 0; page < 2; ++page) {
      const test::PngImage shown = test::read_png(dir.file("page-" + std::to_string(page) + ".png"));
      ASSERT_EQ(shown.width, 640);
      ASSERT_EQ(shown.height, 400);
      ASSERT_TRUE(shown.indexed);
      for (int i = 0; i < 16; ++i) EXPECT_EQ(shown.palette[static_cast<size_t>(3 * i)], palette[static_cast<size_t>(i)].r);
      int differing = 0;
      // Counting gives one message per page instead of one per pixel. The area around the picture
      // is compared too and must hold index 0.
      for (size_t i = 0; i < shown.pixels.size(); ++i) differing += shown.pixels[i] != expected[static_cast<size_t>(page)][i];
      EXPECT_EQ(differing, 0) << "page " << page;
    }
  }
}

}  // namespace
}  // namespace taviren
