// Pictures fitted into the screen: the shown size for each shape, where the
// picture lies on the pages and what is left around it, the camera's
// orientation, and a photo's screen against an independent scaling of the
// reference decode.
#include "display/fit_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/api_run.h"
#include "support/desktop.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/screen_images.h"
#include "support/temp_dir.h"
#include "taviren/screen_pixels.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

using test::ApiOutcome;

TEST(FitGeometry, ShownSizeKeepsTheShapeOnTheMonitor) {
  struct Case {
    int w, h;
    bool grow;
    int shown_w, shown_h;
  };
  const Case cases[] = {
      {4000, 3000, false, 640, 400},  // 4:3 fills the screen
      {3000, 4000, false, 360, 400},  // portrait: pillarboxed
      {1920, 1080, false, 640, 300},  // 16:9: letterboxed
      {640, 400, false, 640, 333},    // 16:10 with square pixels is wider than the screen's shape
      {300, 200, false, 360, 200},    // not enlarged: its own height, its shape
      {300, 200, true, 640, 356},
      {1, 5000, false, 1, 400},
      {5000, 1, false, 640, 1},
      {1, 1, false, 1, 1},
      {1, 1, true, 480, 400},
      {32767, 32767, false, 480, 400},
  };
  for (const Case& c : cases) {
    const display::FittedSize s = display::fitted_size(c.w, c.h, c.grow);
    EXPECT_EQ(s.width, c.shown_w) << c.w << "x" << c.h << " grow " << c.grow;
    EXPECT_EQ(s.height, c.shown_h) << c.w << "x" << c.h << " grow " << c.grow;
  }
}

std::shared_ptr<const std::vector<uint8_t>> bytes_of(std::vector<uint8_t> jpeg) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(jpeg));
}

ApiOutcome fitted_run(std::vector<uint8_t> jpeg, Fit fit, std::vector<std::string> options, bool apply_orientation = true) {
  RunRequest request;
  request.arguments = std::move(options);
  request.arguments.push_back("picture.jpg");
  request.input = bytes_of(std::move(jpeg));
  request.fit = fit;
  request.apply_orientation = apply_orientation;
  return test::run_through_api(request);
}

// What the eye sees at (x, y): the truncated mean of the two pages' colours.
std::array<int, 3> seen(const ApiOutcome& o, int x, int y) {
  const size_t at = static_cast<size_t>(y * kScreenWidth + x);
  std::array<int, 3> c{};
  for (size_t k = 0; k < 3; ++k) c[k] = (17 * o.palette[o.pages[0][at]][k] + 17 * o.palette[o.pages[1][at]][k]) / 2;
  return c;
}

struct Box {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
  bool operator==(const Box&) const = default;
};

// Where the pixels differ from the border's: the border is what the top-left
// or, for a picture that fills the width, the bottom-right pixel shows.
Box picture_box(const ApiOutcome& o, uint8_t border) {
  Box b{kScreenWidth, kScreenHeight, 0, 0};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const size_t at = static_cast<size_t>(y * kScreenWidth + x);
      if (o.pages[0][at] == border && o.pages[1][at] == border) continue;
      b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
    }
  return b;
}

test::JpegRecipe solid(int w, int h, int components, uint8_t level) {
  test::JpegRecipe r;
  r.width = w;
  r.height = h;
  r.components = components;
  r.pixel = [level](int, int, uint8_t* out) { out[0] = out[1] = out[2] = level; };
  return r;
}

// A grey picture's border is black, the ramp's entry 0; the picture's own
// pixels never are.
TEST(FitPages, PictureLiesCentredInItsShownSize) {
  struct Case {
    int w, h;
    std::vector<std::string> options;
    Fit fit;
    Box box;
  };
  const Case cases[] = {
      {4000, 3000, {"-m1"}, Fit::shrink, {0, 0, 640, 400}},
      {3000, 4000, {"-m1"}, Fit::shrink, {136, 0, 496, 400}},  // 360 wide, centred to the byte
      {1920, 1080, {"-m1"}, Fit::shrink, {0, 50, 640, 350}},
      {640, 400, {"-m1"}, Fit::shrink, {0, 33, 640, 366}},
      {300, 200, {"-m1"}, Fit::shrink, {136, 100, 496, 300}},
      {300, 200, {"-m1"}, Fit::grow, {0, 22, 640, 378}},
      {1, 5000, {"-m1"}, Fit::shrink, {312, 0, 313, 400}},
      {300, 200, {"-m2"}, Fit::shrink, {224, 150, 404, 250}},    // the half-size picture, 180x100
      {4000, 3000, {"-m8"}, Fit::shrink, {16, 12, 616, 387}},    // the one-eighth picture, 600x375
      {4000, 3000, {"-m8"}, Fit::grow, {0, 0, 640, 400}},
  };
  for (const Case& c : cases) {
    const ApiOutcome o = fitted_run(test::make_jpeg(solid(c.w, c.h, 1, 200)), c.fit, c.options);
    ASSERT_EQ(o.exit_code, 0) << c.w << "x" << c.h;
    ASSERT_FALSE(o.pages[0].empty());
    EXPECT_EQ(picture_box(o, 0), c.box) << c.w << "x" << c.h << " " << c.options[0];
  }
}

// A colour picture's border is the palette entry nearest to black, on both
// pages; the report still gives the file's own size.
TEST(FitPages, ColourBorderIsTheDarkestEntry) {
  test::JpegRecipe r = solid(1920, 1080, 3, 0);
  r.pixel = [](int x, int, uint8_t* out) {
    out[0] = 230;
    out[1] = static_cast<uint8_t>(120 + x % 64);
    out[2] = 40;
  };
  const ApiOutcome o = fitted_run(test::make_jpeg(r), Fit::shrink, {});
  ASSERT_EQ(o.exit_code, 0);
  ASSERT_FALSE(o.pages[0].empty());
  size_t darkest = 0;
  for (size_t i = 1; i < 16; ++i) {
    const auto power = [&](size_t e) { return o.palette[e][0] * o.palette[e][0] + o.palette[e][1] * o.palette[e][1] + o.palette[e][2] * o.palette[e][2]; };
    if (power(i) < power(darkest)) darkest = i;
  }
  // Every line of the borders is all that entry; no line of the picture is.
  std::string dark_lines;
  for (int y = 0; y < kScreenHeight; ++y) {
    bool all = true;
    for (int x = 0; x < kScreenWidth; ++x) {
      const size_t at = static_cast<size_t>(y * kScreenWidth + x);
      all = all && o.pages[0][at] == darkest && o.pages[1][at] == darkest;
    }
    dark_lines += all ? 'd' : '.';
  }
  EXPECT_EQ(dark_lines, std::string(50, 'd') + std::string(300, '.') + std::string(50, 'd'));
  EXPECT_NE(o.out.find("1920 X 1080"), std::string::npos);
}

// Bright, colourful and never near black, so that any black on the pages
// is the frame's.
void bright_pixel(int x, int y, uint8_t* out) {
  out[0] = static_cast<uint8_t>(150 + 100 * ((x / 7 + y / 5) % 5) / 4);
  out[1] = static_cast<uint8_t>(120 + (x * 3 + y) % 130);
  out[2] = static_cast<uint8_t>(90 + (x + 2 * y) % 160);
}

// Every pixel of the frame is black on both pages, whatever the frame's
// size (a 16:9 photo's 50 lines, a near-4:3 photo's 3 and 4, which cover
// no whole block row, a portrait's columns) and whatever the routine.
TEST(FitPages, FrameIsBlackOnBothPages) {
  struct Case {
    int w, h;
    std::vector<std::string> options;
  };
  const Case cases[] = {
      {1280, 720, {}},     {800, 590, {}},      {800, 590, {"-p1"}}, {800, 590, {"-p3"}},
      {800, 590, {"-p4"}}, {800, 590, {"-p6"}}, {600, 800, {"-p2"}}, {600, 800, {"-m2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << (c.options.empty() ? "" : c.options[0]));
    test::JpegRecipe r = solid(c.w, c.h, 3, 0);
    r.pixel = bright_pixel;
    const ApiOutcome o = fitted_run(test::make_jpeg(r), Fit::shrink, c.options);
    ASSERT_EQ(o.exit_code, 0);
    ASSERT_FALSE(o.pages[0].empty());
    const bool half = !c.options.empty() && c.options[0] == "-m2";
    const display::FittedSize shown = display::fitted_size(half ? (c.w + 1) / 2 : c.w, half ? (c.h + 1) / 2 : c.h, false);
    const display::ScreenPlace at = display::centred_place(shown);
    int frame = 0, not_black = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        if (x >= at.left && x < at.left + shown.width && y >= at.top && y < at.top + shown.height) continue;
        ++frame;
        const size_t i = static_cast<size_t>(y * kScreenWidth + x);
        for (const auto& page : o.pages)
          not_black += o.palette[page[i]] != std::array<uint8_t, 3>{0, 0, 0};
      }
    EXPECT_GT(frame, 0);
    EXPECT_EQ(not_black, 0);
  }
}

// A palette the user gave (here an .rgb file, without black) is shown as
// it is: no prescan changes it, and the frame is its entry nearest to black.
TEST(FitPages, UsersPaletteKeepsItsColours) {
  test::JpegRecipe r = solid(1280, 720, 3, 0);
  r.pixel = bright_pixel;
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 16; ++i) rgb.insert(rgb.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(15 - i), 3});
  RunRequest request;
  request.arguments = {"-p0", "picture.jpg"};
  request.input = bytes_of(test::make_jpeg(r));
  request.rgb_input = std::make_shared<const std::vector<uint8_t>>(rgb);
  request.fit = Fit::shrink;
  const ApiOutcome o = test::run_through_api(request);
  ASSERT_EQ(o.exit_code, 0);
  EXPECT_EQ(o.passes, 1);
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(o.palette[i], (std::array<uint8_t, 3>{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]})) << i;
  // Entry 7 (7, 8, 3) and entry 8 (8, 7, 3) are the nearest to black; the
  // first of them frames the picture.
  EXPECT_EQ(o.pages[0][0], 7);
  EXPECT_EQ(o.pages[1][0], 7);
}

// The histogram is the fitted screen's, counted as the blocks of a 640x400
// picture are: a flat 16:9 picture shows 640x300 at line 50, so of the 4000
// blocks 960 are black, 2880 the picture's colour, and the 160 of block rows
// 6 and 43 hold two lines of frame and six of picture (three quarters of
// the colour). With N = 4000 the first two are high-frequency colours, the
// mix a main one; counted from the file, the picture would have one colour.
TEST(FitPalette, CountsTheScreenAsShown) {
  test::JpegRecipe r = solid(1280, 720, 3, 0);
  r.pixel = [](int, int, uint8_t* out) {
    out[0] = 200;  // each the middle of its cell, as are three quarters of it
    out[1] = 120;
    out[2] = 56;
  };
  const ApiOutcome o = fitted_run(test::make_jpeg(r), Fit::shrink, {"-i4"});
  ASSERT_EQ(o.exit_code, 0);
  EXPECT_NE(o.out.find(test::sjis("4096色中3色使用。うち対象3色、多頻度2色、主構成3色。\n")), std::string::npos);
  const ApiOutcome unfitted = fitted_run(test::make_jpeg(r), Fit::none, {"-i4"});
  EXPECT_NE(unfitted.out.find(test::sjis("4096色中1色使用。")), std::string::npos);
}

// A 4000x3000 photo whose top fifth is a flat blue sky: 37500 blocks of one
// colour in the file, 800 of the fitted screen. The sky's colour is in the
// palette, and what the eye sees of the sky is within a few levels of it.
TEST(FitPalette, FlatSkyKeepsItsColour) {
  constexpr int kSky[3] = {72, 136, 200};  // the middle of cell (4, 8, 12)
  test::JpegRecipe r = solid(4000, 3000, 3, 0);
  r.pixel = [&](int x, int y, uint8_t* out) {
    if (y < 600) {
      for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(kSky[c]);
      return;
    }
    // Fields and hedges: greens and browns in bands, with a little grain.
    const int band = (y / 150 + x / 700) % 4;
    const int grain = (x * 7 + y * 13) % 9;
    out[0] = static_cast<uint8_t>(60 + 30 * band + grain);
    out[1] = static_cast<uint8_t>(90 + 25 * band + grain);
    out[2] = static_cast<uint8_t>(30 + 10 * band + grain);
  };
  const ApiOutcome o = fitted_run(test::make_jpeg(r), Fit::shrink, {});
  ASSERT_EQ(o.exit_code, 0);
  ASSERT_FALSE(o.pages[0].empty());
  const std::array<uint8_t, 3> sky_entry{4, 8, 12};
  EXPECT_NE(std::find(o.palette.begin(), o.palette.end(), sky_entry), o.palette.end());
  // The sky is lines 0..79 of the screen; away from its lower edge.
  std::array<double, 3> mean{};
  int n = 0;
  for (int y = 4; y < 72; ++y)
    for (int x = 0; x < kScreenWidth; ++x, ++n) {
      const std::array<int, 3> c = seen(o, x, y);
      for (size_t k = 0; k < 3; ++k) mean[k] += c[k];
    }
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(mean[k] / n, kSky[k], 6) << "component " << k;
}

// An Exif APP1 block giving only the orientation.
std::vector<uint8_t> exif_block(int orientation) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                            0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0};
  return b;
}

// A grey picture twice as wide as high, each quadrant one level of the grey
// ramp, so that every shown pixel away from the quadrants' edges is exact.
std::vector<uint8_t> quadrants(std::vector<uint8_t> app1) {
  test::JpegRecipe r = solid(64, 32, 1, 0);
  r.pixel = [](int x, int y, uint8_t* out) {
    static const uint8_t levels[2][2] = {{34, 102}, {170, 238}};  // A B / C D
    out[0] = levels[y / 16][x / 32];
  };
  if (!app1.empty()) r.markers.push_back({0xE1, std::move(app1)});
  return test::make_jpeg(r);
}

// The quadrant levels shown top left, top right, bottom left, bottom right:
// the nearest level to the mean of a patch at each quadrant's centre (the
// blend at the quadrants' edges leaves a little dithering downstream).
std::string shown_quadrants(const ApiOutcome& o, const Box& b) {
  std::string s;
  const int w = b.x1 - b.x0;
  const int h = b.y1 - b.y0;
  for (const int qy : {0, 1})
    for (const int qx : {0, 1}) {
      const int cx = b.x0 + w / 4 + qx * w / 2;
      const int cy = b.y0 + h / 4 + qy * h / 2;
      int sum = 0;
      int n = 0;
      for (int y = cy - 4; y < cy + 4; ++y)
        for (int x = cx - 4; x < cx + 4; ++x, ++n) sum += seen(o, x, y)[0];
      const int level = sum / n;
      const char* names = "ABCD";
      const int levels[] = {34, 102, 170, 238};
      int best = 0;
      for (int k = 1; k < 4; ++k)
        if (std::abs(levels[k] - level) < std::abs(levels[best] - level)) best = k;
      s += std::abs(levels[best] - level) <= 8 ? names[best] : '?';
    }
  return s;
}

TEST(FitOrientation, EveryExifValueStandsThePictureUp) {
  const Box landscape{0, 66, 640, 333};
  const Box portrait{200, 0, 440, 400};
  struct Case {
    int orientation;
    const char* quadrants;
    Box box;
  };
  const Case cases[] = {
      {1, "ABCD", landscape}, {2, "BADC", landscape}, {3, "DCBA", landscape}, {4, "CDAB", landscape},
      {5, "ACBD", portrait},  {6, "CADB", portrait},  {7, "DBCA", portrait},  {8, "BDAC", portrait},
  };
  for (const Case& c : cases) {
    const ApiOutcome o = fitted_run(quadrants(exif_block(c.orientation)), Fit::grow, {"-m1"});
    ASSERT_EQ(o.exit_code, 0) << c.orientation;
    EXPECT_EQ(picture_box(o, 0), c.box) << c.orientation;
    EXPECT_EQ(shown_quadrants(o, c.box), c.quadrants) << c.orientation;
  }

  // Ignored when asked, without --fit, or when the block is no orientation.
  const ApiOutcome ignored = fitted_run(quadrants(exif_block(6)), Fit::grow, {"-m1"}, false);
  EXPECT_EQ(shown_quadrants(ignored, landscape), "ABCD");
  const ApiOutcome unfitted = fitted_run(quadrants(exif_block(6)), Fit::none, {"-m1"});
  EXPECT_EQ(picture_box(unfitted, 0), (Box{288, 0, 352, 32}));  // as the viewer places it
  EXPECT_EQ(shown_quadrants(unfitted, {288, 0, 352, 32}), "ABCD");
  std::vector<uint8_t> cut = exif_block(6);
  cut.resize(20);
  const ApiOutcome truncated = fitted_run(quadrants(cut), Fit::grow, {"-m1"});
  EXPECT_EQ(shown_quadrants(truncated, landscape), "ABCD");
  std::vector<uint8_t> hostile = exif_block(6);
  hostile[15] = 0xFF;                           // 255 entries claimed
  hostile[10] = hostile[11] = hostile[12] = 0xFF;  // and the directory far away
  const ApiOutcome malicious = fitted_run(quadrants(hostile), Fit::grow, {"-m1"});
  EXPECT_EQ(shown_quadrants(malicious, landscape), "ABCD");
}

// A fitted run decodes the picture once, in its prescan, and draws the
// screen it kept; a run whose observer takes the displaying pass's strips
// decodes it again. Both give the same pages, messages and palette, turned,
// mirrored, halved, on several threads, with restart markers reported one
// by one; the strips are told once, by the displaying pass.
TEST(FitPages, KeptScreenIsWhatDecodingAgainDraws) {
  class Strips final : public Observer {
   public:
    void message(std::string_view bytes) override { out.append(bytes); }
    void bell() override { out += '\a'; }  // as run_through_api keeps it
    bool wants_strips() override { return true; }
    void strip_converted(const StripView&) override { ++strips; }
    std::string out;
    int strips = 0;
  };
  struct Case {
    const char* what;
    int orientation;  // 0: no Exif block
    int restart_interval;
    std::vector<std::string> options;
    int threads;
  };
  const Case cases[] = {
      {"upright", 0, 0, {"-i0"}, 1},
      {"turned", 6, 0, {"-i0"}, 1},
      {"mirrored", 2, 0, {"-i0", "-p3"}, 1},
      {"half size", 0, 0, {"-i0", "-m2"}, 1},
      {"threads", 8, 2, {"-i0"}, 3},
      {"restarts reported", 0, 1, {"-i5"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::JpegRecipe r = solid(700, 1100, 3, 0);
    r.pixel = test::default_pixel;
    r.restart_interval = c.restart_interval;
    if (c.orientation != 0) r.markers.push_back({0xE1, exif_block(c.orientation)});
    RunRequest request;
    request.arguments = c.options;
    request.arguments.push_back("picture.jpg");
    request.input = bytes_of(test::make_jpeg(r));
    request.fit = Fit::shrink;
    request.threads = c.threads;
    const ApiOutcome kept = test::run_through_api(request);
    ASSERT_EQ(kept.exit_code, 0);
    EXPECT_EQ(kept.passes, 2);

    Strips watcher;
    taviren::Run again(request, watcher);
    ASSERT_EQ(again.run(), 0);
    EXPECT_TRUE(watcher.out == kept.out);  // thousands of restart items at -i5
    EXPECT_EQ(watcher.strips, (1100 + 15) / 16);
    EXPECT_EQ(again.screen().palette, kept.palette);
    for (int page = 0; page < 2; ++page) {
      std::vector<uint8_t> indices(kScreenWidth * kScreenHeight);
      screen_indices(again.screen(), page, indices.data());
      EXPECT_EQ(indices, kept.pages[page]) << "page " << page;
    }
  }
}

// A photo-like picture's screen in the monochrome mode against libjpeg-turbo's
// grey decode scaled by ImageMagick's box filter (area averaging), compared
// as means of 8x4 blocks, which take out the dithering over the 31 grey
// levels the pairs show: what is left is the two scalers' rounding and the
// reduction's last half level.
TEST(FitReference, ScreenMatchesAnIndependentScaling) {
  const test::TempDir dir;
  test::JpegRecipe r;
  r.width = 1500;
  r.height = 1000;
  // Smooth colour with a few soft shapes, as in a photo: detail finer than a
  // shown pixel would only measure the two scalers' aliasing.
  r.pixel = [](int x, int y, uint8_t* out) {
    const double dx = x - 900.0;
    const double dy = y - 400.0;
    const double blob = std::exp(-(dx * dx + dy * dy) / 40000.0);
    out[0] = static_cast<uint8_t>(120 + 100 * std::sin(x / 170.0) * (1 - blob) + 30 * blob);
    out[1] = static_cast<uint8_t>(110 + 90 * std::cos(y / 110.0));
    out[2] = static_cast<uint8_t>(60 + 150 * blob + 40 * std::sin((x + y) / 230.0));
  };
  const std::vector<uint8_t> jpeg = test::make_jpeg(r);
  const test::DecodedImage ref = test::decode_reference_in(jpeg, test::ReferenceSpace::grey);
  {
    std::ofstream pgm(dir.file("ref.pgm"), std::ios::binary);
    pgm << "P5\n" << ref.width << " " << ref.height << "\n255\n";
    pgm.write(reinterpret_cast<const char*>(ref.pixels.data()), static_cast<std::streamsize>(ref.pixels.size()));
  }
  const std::string command = "/usr/bin/convert '" + dir.file("ref.pgm") + "' -filter Box -resize '640x356!' -type TrueColor '" +
                              dir.file("scaled.png") + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "ImageMagick is needed: " << command;
  const test::Capture scaled = test::read_png_rgb(dir.file("scaled.png"));
  ASSERT_EQ(scaled.width, 640);
  ASSERT_EQ(scaled.height, 356);

  const ApiOutcome o = fitted_run(jpeg, Fit::shrink, {"-m1"});
  ASSERT_EQ(o.exit_code, 0);
  test::Capture shown{640, 356, {}};
  for (int y = 22; y < 378; ++y)
    for (int x = 0; x < 640; ++x)
      for (const int c : seen(o, x, y)) shown.rgb.push_back(static_cast<uint8_t>(c));
  EXPECT_LE(test::block_difference(shown, 8, 4, scaled), 3);
}

}  // namespace
}  // namespace taviren
