/*
 * Reads a PNG row by row through libpng and keeps palette indices as they are instead of turning
 * them into colours. The outer function owns the FILE, the inner one the libpng structures, and a
 * failure in either comes back as an empty image.
 */
#include "support/png_read.h"

#include <png.h>

#include <cstdio>

namespace taviren::test {

namespace {

bool read_from(std::FILE* file, PngImage& image) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, so a failure in the calls
  // below ends in this branch.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const int type = png_get_color_type(png, info);
  // Spreads samples of 1, 2 or 4 bits to one byte each: a row of ten 4-bit indices takes 10 bytes,
  // not 5.
  if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  image.indexed = type == PNG_COLOR_TYPE_PALETTE;
  image.channels = type == PNG_COLOR_TYPE_RGB ? 3 : 1;
  if (image.indexed) {
    png_colorp entries = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &entries, &count);
    for (int i = 0; i < count; ++i) image.palette.insert(image.palette.end(), {entries[i].red, entries[i].green, entries[i].blue});
  }
  // Applies the packing to info; the row size asked for before this call would still be the packed
  // one.
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  image.pixels.resize(row_bytes * static_cast<size_t>(image.height));
  std::vector<png_bytep> rows(static_cast<size_t>(image.height));
  for (int y = 0; y < image.height; ++y) rows[static_cast<size_t>(y)] = image.pixels.data() + row_bytes * static_cast<size_t>(y);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

PngImage read_png(const std::string& path) {
  PngImage image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return image;
  const bool ok = read_from(file, image);
  std::fclose(file);
  // A read that fails midway has already set the width, so the partial image is dropped to keep
  // width 0 as the sign of failure.
  return ok ? image : PngImage{};
}

}  // namespace taviren::test
