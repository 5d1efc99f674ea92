/*
 * Loads PNG files as plain RGB and compares two pictures by the average colour of matching blocks.
 * The comparison derives the block grid from the first image and fits the second to it, so the two
 * may differ in scale.
 */
#include "support/screen_images.h"

#include <png.h>

#include <cstdlib>

namespace taviren::test {

Capture read_png_rgb(const std::string& path) {
  Capture out;
  png_image image = {};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return out;
  // Set between the two read calls, this makes libpng convert palette and grey files to RGB.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    png_image_free(&image);
    return out;
  }
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  out.rgb = std::move(rgb);
  return out;
}

int block_difference(const Capture& a, int bw, int bh, const Capture& b) {
  if (a.width % bw != 0 || a.height % bh != 0) return 255;
  const int cols = a.width / bw, rows = a.height / bh;
  if (b.width % cols != 0 || b.height % rows != 0) return 255;
  // With a at 640 x 400 in 2 x 2 blocks the grid is 320 x 200, so a b of 1280 x 800 is averaged in
  // 4 x 4 blocks.
  const int cw = b.width / cols, ch = b.height / rows;
  auto average = [](const Capture& img, int x0, int y0, int w, int h, int c) {
    long sum = 0;
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) sum += img.rgb[(static_cast<size_t>(y) * img.width + x) * 3 + c];
    return static_cast<int>(sum / (w * h));
  };
  int worst = 0;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(average(a, k * bw, r * bh, bw, bh, c) - average(b, k * cw, r * ch, cw, ch, c));
        if (d > worst) worst = d;
      }
  return worst;
}

}  // namespace taviren::test
