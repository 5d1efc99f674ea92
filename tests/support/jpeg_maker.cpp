/*
 * Encodes test pictures with libjpeg straight into memory and decodes files with it to get the
 * picture other decoders are compared with. A recipe's pixel source is asked for one pixel at a
 * time, a row is packed from the answers, and libjpeg compresses it into a buffer that is copied
 * into a vector. Both directions install the same error handler, which turns a fatal libjpeg error
 * into a C++ exception, so each can destroy its libjpeg object before it reports a
 * std::runtime_error. The pixel sources depend on x and y alone, so a recipe using them gives the
 * same picture at each call.
 */
#include "support/jpeg_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

namespace taviren::test {
namespace {

struct Failure {};

// libjpeg requires that error_exit does not return to it; the throw leaves the library and lands
// in the catch of the calling function.
void throw_error(j_common_ptr) { throw Failure{}; }

}  // namespace

// Three bytes are written even for a grey picture, which then uses out[0] alone. At (9, 0) they
// are 45, 67 and 90: x / 9 is odd there, which adds the 90 and makes a vertical edge every 9
// columns.
void default_pixel(int x, int y, uint8_t* out) {
  out[0] = static_cast<uint8_t>((x * 5 + y * 2) & 0xFF);
  out[1] = static_cast<uint8_t>(((x ^ y) * 3 + 40) & 0xFF);
  out[2] = static_cast<uint8_t>((y * 7 + ((x / 9) % 2) * 90) & 0xFF);
}

// The two bytes after FF DA are the segment's length, high byte first, and count themselves but
// not the marker. With FF DA 00 0C at offset 20 the result is 20 + 2 + 12 = 34. The loop stops
// three bytes early so that the length can be read.
size_t scan_data_start(const std::vector<uint8_t>& jpeg) {
  for (size_t i = 0; i + 3 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 2 + static_cast<size_t>((jpeg[i + 2] << 8) | jpeg[i + 3]);
  ADD_FAILURE() << "no SOS";
  return jpeg.size();
}

void grainy_pixel(int x, int y, uint8_t* out) {
  // Unsigned arithmetic wraps without undefined behaviour at any size of x and y. Six bits of the
  // result, less 32, give a grain from -32 to 31.
  const uint32_t noise = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
  const int grain = static_cast<int>((noise >> 11) & 63) - 32;
  // The grain can push a sum out of a byte's range, so it is clamped, not wrapped: at (0, 0) the
  // grain is -32 and red would be -4, which becomes 0.
  out[0] = static_cast<uint8_t>(std::clamp(128 + (x * 3 % 200) - 100 + grain, 0, 255));
  out[1] = static_cast<uint8_t>(std::clamp(60 + y * 2 % 150 + grain, 0, 255));
  out[2] = static_cast<uint8_t>(std::clamp(200 - (x + y) % 180 + grain / 2, 0, 255));
}

std::vector<uint8_t> grainy_jpeg(int width, int height, int components, Sampling luma, int restart_interval) {
  JpegRecipe j;
  j.width = width;
  j.height = height;
  j.components = components;
  j.sampling = {{luma, {1, 1}, {1, 1}}};
  j.quality = 85;
  j.restart_interval = restart_interval;
  j.pixel = grainy_pixel;
  return make_jpeg(j);
}

std::vector<uint8_t> make_jpeg(const JpegRecipe& recipe) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager is in place before the object is created, since creation itself can report
  // an error.
  c.err = jpeg_std_error(&err);
  err.error_exit = throw_error;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  try {
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(recipe.width);
    c.image_height = static_cast<JDIMENSION>(recipe.height);
    c.input_components = recipe.components;
    c.in_color_space = recipe.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Reads in_color_space, so that is set first; it also resets the coding parameters, so the
    // recipe's own values have to follow it.
    jpeg_set_defaults(&c);
    c.write_JFIF_header = recipe.write_jfif ? TRUE : FALSE;
    jpeg_set_quality(&c, recipe.quality, recipe.force_baseline ? TRUE : FALSE);
    for (int i = 0; i < recipe.components; ++i) {
      c.comp_info[i].h_samp_factor = recipe.sampling[static_cast<size_t>(i)].h;
      c.comp_info[i].v_samp_factor = recipe.sampling[static_cast<size_t>(i)].v;
    }
    c.restart_interval = static_cast<unsigned>(recipe.restart_interval);
    c.dct_method = JDCT_ISLOW;
    if (recipe.progressive) jpeg_simple_progression(&c);
    c.arith_code = recipe.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&c, TRUE);
    // libjpeg takes extra markers only between the start of compression and the first scanline.
    for (const ExtraMarker& m : recipe.markers)
      jpeg_write_marker(&c, m.code, m.payload.data(), static_cast<unsigned>(m.payload.size()));
    std::vector<uint8_t> row(static_cast<size_t>(recipe.width) * static_cast<size_t>(recipe.components));
    // Three bytes whatever the component count, because the pixel sources here write all three.
    uint8_t pixel[3];
    while (c.next_scanline < c.image_height) {
      const int y = static_cast<int>(c.next_scanline);
      for (int x = 0; x < recipe.width; ++x) {
        if (recipe.pixel) recipe.pixel(x, y, pixel);
        else default_pixel(x, y, pixel);
        for (int k = 0; k < recipe.components; ++k)
          row[static_cast<size_t>(x * recipe.components + k)] = pixel[k];
      }
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
  } catch (const Failure&) {
    jpeg_destroy_compress(&c);
    std::free(buffer);
    throw std::runtime_error("libjpeg could not encode the test picture");
  }
  jpeg_destroy_compress(&c);
  // The buffer was allocated by libjpeg and stays the caller's after the destroy call, so it is
  // copied and then freed.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

DecodedImage decode_reference_in(const std::vector<uint8_t>& jpeg, ReferenceSpace space, int scale_denom) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  err.error_exit = throw_error;
  DecodedImage image;
  try {
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // Reading the header fills in the default decoding parameters, so the settings below have to
    // come after it and before decompression starts.
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_ISLOW;
    d.do_fancy_upsampling = FALSE;
    d.scale_num = 1;
    d.scale_denom = static_cast<unsigned>(scale_denom);
    if (space == ReferenceSpace::automatic) space = d.num_components == 1 ? ReferenceSpace::grey : ReferenceSpace::rgb;
    d.out_color_space = space == ReferenceSpace::grey ? JCS_GRAYSCALE : space == ReferenceSpace::rgb ? JCS_RGB : JCS_YCbCr;
    jpeg_start_decompress(&d);
    // The output size is final once decompression has started, and libjpeg rounds it up: 65
    // columns at scale_denom 8 give 9.
    image.width = static_cast<int>(d.output_width);
    image.height = static_cast<int>(d.output_height);
    image.components = d.output_components;
    const size_t row_bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.components);
    image.pixels.resize(row_bytes * static_cast<size_t>(image.height));
    while (d.output_scanline < d.output_height) {
      JSAMPROW rows[1] = {image.pixels.data() + row_bytes * d.output_scanline};
      jpeg_read_scanlines(&d, rows, 1);
    }
    jpeg_finish_decompress(&d);
  } catch (const Failure&) {
    jpeg_destroy_decompress(&d);
    throw std::runtime_error("libjpeg could not decode the picture");
  }
  jpeg_destroy_decompress(&d);
  return image;
}

DecodedImage decode_reference(const std::vector<uint8_t>& jpeg) {
  return decode_reference_in(jpeg, ReferenceSpace::automatic);
}

}  // namespace taviren::test
