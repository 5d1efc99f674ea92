#include "support/strip_capture.h"

#include <cstdio>
#include <stdexcept>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include "driver/settings.h"
#include "jpeg/byte_reader.h"
#include "support/entropy_bytes.h"

namespace taviren::test {
namespace {

void collect_strip(void* context, StripContent content, int y0) {
  auto& capture = *static_cast<StripCapture*>(context);
  const DecoderState& d = g.decoder;
  const StripBuffer& s = g.strip;
  capture.strip_lines.push_back(y0);
  capture.stride = s.stride;
  capture.rows = s.rows;
  capture.content = content;
  DecodedImage& image = capture.image;
  const bool eighth = content == StripContent::eighth_grey;
  if (image.pixels.empty()) {
    image.components = content == StripContent::rgb ? 3 : 1;
    image.width = eighth ? (d.image_width + 7) / 8 : d.image_width;
    image.height = eighth ? (d.image_height + 7) / 8 : d.image_height;
    image.pixels.assign(static_cast<size_t>(image.width * image.height * image.components), 0);
  }
  const int first = eighth ? y0 / 8 : y0;
  const int rows = eighth ? d.max_v_sampling : s.rows;
  for (int i = 0; i < rows && first + i < image.height; ++i)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < image.components; ++c)
        image.pixels[static_cast<size_t>(((first + i) * image.width + x) * image.components + c)] =
            s.row_pointers[static_cast<size_t>(c)][static_cast<size_t>(i)][x];
}

struct Failure {};
void throw_error(j_common_ptr) { throw Failure{}; }

}  // namespace

StripCapture decode_in_process(const std::vector<uint8_t>& jpeg, int16_t output_mode) {
  driver::init_settings();
  g.settings.output_mode = output_mode;
  g.settings.detail_level = 0;
  g.decoder.palette_known = -1;
  StripCapture capture;
  const StripObserver observer = {&capture, collect_strip};
  g.strip_observer = &observer;
  {
    const FedInput input{Bytes(jpeg)};
    capture.out = printed([&] { capture.exit_code = exit_code_of([] { jpeg::decode_pass(); }); });
  }
  g.strip_observer = nullptr;
  return capture;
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
    jpeg_read_header(&d, TRUE);
    d.dct_method = JDCT_ISLOW;
    d.do_fancy_upsampling = FALSE;
    d.scale_num = 1;
    d.scale_denom = static_cast<unsigned>(scale_denom);
    d.out_color_space = space == ReferenceSpace::grey ? JCS_GRAYSCALE : space == ReferenceSpace::rgb ? JCS_RGB : JCS_YCbCr;
    jpeg_start_decompress(&d);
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

}  // namespace taviren::test
