// Test pictures made with libjpeg-turbo, and libjpeg-turbo's own decode of a
// file as the reference (integer slow DCT, no fancy upsampling).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace taviren::test {

struct Sampling {
  int h;
  int v;
};

struct ExtraMarker {
  int code;  // 0xE0 + n for APPn, 0xFE for COM
  std::vector<uint8_t> payload;
};

struct JpegRecipe {
  int width = 64;
  int height = 48;
  int components = 3;  // 1 grey or 3 YCbCr
  std::array<Sampling, 3> sampling = {{{2, 2}, {1, 1}, {1, 1}}};
  int quality = 90;
  bool force_baseline = true;  // false with a low quality gives 16-bit tables
  int restart_interval = 0;    // in MCUs; 0 none
  bool progressive = false;
  bool arithmetic = false;
  bool write_jfif = true;
  std::vector<ExtraMarker> markers;  // written after the JFIF header
  // Pixel colour at (x, y): RGB for 3 components, out[0] grey for 1.
  std::function<void(int x, int y, uint8_t* out)> pixel;
};

// A smooth colourful picture with some edges, as the default pixel source.
void default_pixel(int x, int y, uint8_t* out);

std::vector<uint8_t> make_jpeg(const JpegRecipe& recipe);

// Where the entropy-coded data of the first scan begins: just after the SOS
// segment (the file's size when there is none, with a test failure).
size_t scan_data_start(const std::vector<uint8_t>& jpeg);

// Fine texture over smooth colour: many AC coefficients, and so many 0xFF
// bytes (with their stuffed zeros) in the entropy-coded data.
void grainy_pixel(int x, int y, uint8_t* out);
// A grainy picture at quality 85, its chrominance 1x1, with the luminance
// sampled as given: wide ones show the skipping of columns off the screen.
std::vector<uint8_t> grainy_jpeg(int width, int height, int components, Sampling luma, int restart_interval);

struct DecodedImage {
  int width = 0;
  int height = 0;
  int components = 0;
  std::vector<uint8_t> pixels;  // rows packed, RGB or grey
};

DecodedImage decode_reference(const std::vector<uint8_t>& jpeg);

// The same, output in the given space (automatic: grey for one component,
// RGB otherwise), scaled by 1 / scale_denom (8 gives the DC-only picture).
enum class ReferenceSpace { automatic, rgb, ycbcr, grey };
DecodedImage decode_reference_in(const std::vector<uint8_t>& jpeg, ReferenceSpace space, int scale_denom = 1);

}  // namespace taviren::test
