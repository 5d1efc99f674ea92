// Whole pictures made here with libjpeg-turbo, decoded by the viewer's own
// pass (headers, block decoders, inverse DCT, scan driver, converters) and
// compared with libjpeg-turbo's decode of the same file, for every sampling
// the drivers treat differently, with and without restart markers, 8- and
// 16-bit quantisation tables and sizes that end inside an MCU.
//
// The bounds are those of expect_like_reference: the reference's clamped
// pixels left out, and elsewhere a difference above 3 levels is a fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "support/stage_run.h"
#include "support/jpeg_maker.h"
#include "support/strip_capture.h"

namespace taviren {
namespace {

using test::JpegRecipe;

// Smooth colours with one hard edge, so that the transform rings a little
// without reaching the ends of the sample range.
void soft_pixel(int x, int y, uint8_t* out) {
  const int edge = x > 23 ? 40 : 0;
  out[0] = static_cast<uint8_t>(128 + 90 * std::sin(x / 13.0 + y / 29.0) - edge / 2);
  out[1] = static_cast<uint8_t>(120 + 80 * std::cos(x / 17.0 - y / 11.0) + edge / 2);
  out[2] = static_cast<uint8_t>(110 + 70 * std::sin((x + y) / 9.0) + edge);
}

struct PictureCase {
  const char* what;
  JpegRecipe recipe;
};

JpegRecipe colour(int w, int h, test::Sampling luma, test::Sampling chroma, int restart = 0, int quality = 90) {
  JpegRecipe s;
  s.width = w;
  s.height = h;
  s.sampling = {{luma, chroma, chroma}};
  s.restart_interval = restart;
  s.quality = quality;
  s.force_baseline = quality >= 25;  // below, 16-bit tables in an SOF1 frame
  s.pixel = soft_pixel;
  return s;
}

JpegRecipe grey(int w, int h, test::Sampling sampling, int restart = 0, int quality = 90) {
  JpegRecipe s = colour(w, h, sampling, {1, 1}, restart, quality);
  s.components = 1;
  s.pixel = [](int x, int y, uint8_t* out) {
    uint8_t rgb[3];
    soft_pixel(x, y, rgb);
    out[0] = rgb[1];
  };
  return s;
}

void check_all(const std::vector<PictureCase>& cases, int16_t mode) {
  test::OwnRun own;
  for (const PictureCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
    const std::vector<uint8_t> file = test::make_jpeg(c.recipe);
    const test::StripCapture ours = test::decode_in_process(own.run, file, mode);
    ASSERT_EQ(ours.exit_code, -1) << ours.out;
    test::expect_like_reference(file, ours.image, c.recipe.components == 3 && (mode == 0 || mode == 2), mode == 8);
  }
}

TEST(WholePictures, ColourMatchesTheReference) {
  JpegRecipe stress = colour(65, 65, {2, 2}, {1, 1}, 5, 75);
  stress.pixel = test::default_pixel;  // sawtooth edges: heavy ringing
  JpegRecipe hard = colour(48, 40, {2, 2}, {1, 1}, 0, 60);
  hard.pixel = [](int x, int y, uint8_t* out) {
    const bool on = ((x / 5 + y / 7) & 1) != 0;
    out[0] = on ? 255 : 0;
    out[1] = on ? 0 : 40;
    out[2] = static_cast<uint8_t>(x * 5);
  };
  const std::vector<PictureCase> cases = {
      {"1x1, 61x35", colour(61, 35, {1, 1}, {1, 1})},
      {"1x1, 16-bit tables, restart 7", colour(61, 35, {1, 1}, {1, 1}, 7, 8)},
      {"2x1, 97x53, restart 3", colour(97, 53, {2, 1}, {1, 1}, 3)},
      {"2x2, 100x50", colour(100, 50, {2, 2}, {1, 1})},
      {"2x2, 127x63, 16-bit tables, restart 1", colour(127, 63, {2, 2}, {1, 1}, 1, 10)},
      {"2x2, 1x1 pixel", colour(1, 1, {2, 2}, {1, 1})},
      {"1x2, 45x70", colour(45, 70, {1, 2}, {1, 1})},
      {"4x1, 130x20, restart 2", colour(130, 20, {4, 1}, {1, 1}, 2)},
      {"2x4, 50x77", colour(50, 77, {2, 4}, {1, 1})},
      {"luma 1x1, chroma 2x2, 70x41, restart 4", colour(70, 41, {1, 1}, {2, 2}, 4)},
      {"luma 2x1, chroma 1x2, 66x34", colour(66, 34, {2, 1}, {1, 2})},
      {"2x2 sawtooth, restart 5", stress},
      {"2x2 saturated squares", hard},
  };
  check_all(cases, 0);
}

TEST(WholePictures, GreyscaleMatchesTheReference) {
  const std::vector<PictureCase> cases = {
      {"grey 1x1, 33x9", grey(33, 9, {1, 1})},
      {"grey 1x1, 16-bit tables, restart 3", grey(57, 30, {1, 1}, 3, 5)},
      // Coded block by block whatever the frame's factors say.
      {"grey 2x2 factors, 70x45, restart 4", grey(70, 45, {2, 2}, 4)},
      {"grey 1x2 factors, 20x31", grey(20, 31, {1, 2})},
  };
  check_all(cases, 0);
  check_all(cases, 2);
  check_all(cases, 8);
}

TEST(WholePictures, LuminanceModesMatchTheReference) {
  const PictureCase at_maximum = {"2x2 luminance at the maximum", colour(100, 50, {2, 2}, {1, 1}, 3)};
  const PictureCase below_both = {"luma 1x1 under chroma 2x2", colour(70, 41, {1, 1}, {2, 2})};
  const PictureCase below_one = {"luma 2x1 under chroma 1x2", colour(66, 34, {2, 1}, {1, 2}, 2)};
  check_all({at_maximum, below_both, below_one}, 1);
  // At 1/8 scale libjpeg-turbo gives a luminance below the horizontal
  // maximum a 2x2 transform instead of upsampling its DC value, so it is no
  // reference for the middle case (the converter test covers its repetition).
  check_all({at_maximum, below_one}, 8);
}

}  // namespace
}  // namespace taviren
