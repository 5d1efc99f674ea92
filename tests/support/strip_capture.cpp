/*
 * Decodes a JPEG through the driver's decode pass, rebuilds the picture from the strips the pass
 * reports, and measures how far it is from libjpeg's decode. An observer set on the run copies
 * each strip out of the run's strip buffer during the callback, into an image allocated at the
 * first strip. The comparison then gives the largest and the mean difference, and the check on top
 * of it applies the limits that the tests accept.
 */
#include "support/strip_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "driver/decode_pass.h"
#include "driver/settings.h"
#include "jpeg/decode/byte_reader.h"
#include "support/entropy_bytes.h"
#include "support/stage_run.h"

namespace taviren::test {
namespace {

void collect_strip(const RunState& run, StripCapture& capture, StripContent content, int y0) {
  const DecoderState& d = run.entropy.decoder;
  const StripBuffer& s = run.strip;
  capture.strip_lines.push_back(y0);
  capture.stride = s.stride;
  capture.rows = s.rows;
  capture.content = content;
  DecodedImage& image = capture.image;
  const bool eighth = content == StripContent::eighth_grey;
  // The first strip fixes the size, as the decoder knows the picture's dimensions by then. The
  // zero fill remains wherever no strip arrives.
  if (image.pixels.empty()) {
    image.components = content == StripContent::rgb ? 3 : 1;
    // Rounded up, as in the reference: 65 columns give 9.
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

class Collector final : public Observer {
 public:
  Collector(const RunState& run, StripCapture& capture) : run_(run), capture_(capture) {}
  void strip_converted(const StripView& strip) override { collect_strip(run_, capture_, strip.content, strip.y0); }

 private:
  const RunState& run_;
  StripCapture& capture_;
};

}  // namespace

StripCapture decode_in_process(RunState& run, const std::vector<uint8_t>& jpeg, int16_t output_mode) {
  // Comes first, so that the values set below are not overwritten by the initial settings.
  driver::init_settings(run);
  run.settings.output_mode = output_mode;
  run.settings.detail_level = 0;
  run.entropy.decoder.palette_known = -1;
  StripCapture capture;
  Collector collector(run, capture);
  run.strip_observer = &collector;
  {
    const FedInput input{run.entropy.input, Bytes(jpeg)};
    capture.out = printed([&] { capture.exit_code = exit_code_of(run, [&run] { return driver::decode_pass(run); }); });
  }
  // The collector is local to this call, so the run must not keep a pointer to it.
  run.strip_observer = nullptr;
  return capture;
}

ReferenceDifference difference_from_reference(const DecodedImage& ours, const DecodedImage& reference,
                                              const DecodedImage* ycbcr) {
  EXPECT_EQ(ours.width, reference.width);
  EXPECT_EQ(ours.height, reference.height);
  EXPECT_EQ(ours.components, reference.components);
  ReferenceDifference d;
  // The expectations above do not stop the function; this return keeps the loop from reading past
  // the smaller picture.
  if (ours.pixels.size() != reference.pixels.size()) {
    ADD_FAILURE() << "no picture of the reference's size";
    return d;
  }
  const size_t n = static_cast<size_t>(ours.components);
  long sum = 0, counted = 0;
  for (size_t p = 0; p < ours.pixels.size() / n; ++p) {
    if (ycbcr != nullptr) {
      bool clamped = false;
      for (size_t c = 0; c < 3; ++c) {
        const uint8_t v = ycbcr->pixels[p * 3 + c];
        // A sample at either end of the range may have been cut there, so the difference would
        // show the clamping and not the decoding. One such sample leaves out the whole pixel.
        clamped = clamped || v == 0 || v == 255;
      }
      if (clamped) {
        ++d.left_out;
        continue;
      }
    }
    for (size_t c = 0; c < n; ++c) {
      const int diff = std::abs(ours.pixels[p * n + c] - reference.pixels[p * n + c]);
      d.largest = std::max(d.largest, diff);
      sum += diff;
      ++counted;
    }
  }
  // The mean is over components, not pixels: differences of 0, 1 and 2 give 1. It is 0 when each
  // pixel was left out.
  d.mean = counted == 0 ? 0 : static_cast<double>(sum) / static_cast<double>(counted);
  return d;
}

void expect_like_reference(const std::vector<uint8_t>& jpeg, const DecodedImage& ours, bool colour, bool eighth) {
  const DecodedImage reference =
      decode_reference_in(jpeg, colour ? ReferenceSpace::rgb : ReferenceSpace::grey, eighth ? 8 : 1);
  DecodedImage ycbcr;
  // Taken at full size, so it lines up with the reference only when eighth is false; colour is
  // meant for full-size pictures.
  if (colour) ycbcr = decode_reference_in(jpeg, ReferenceSpace::ycbcr);
  const ReferenceDifference d = difference_from_reference(ours, reference, colour ? &ycbcr : nullptr);
  const int pixels = reference.width * reference.height;
  EXPECT_LE(d.largest, eighth ? 1 : 3);
  // At most a quarter may be left out: 768 of the 3072 pixels of a 64x48 picture.
  EXPECT_LE(d.left_out * 4, pixels) << "too few pixels compared";
  // Rounding differs here and there, not everywhere: over more than a
  // handful of pixels the differences stay well under a level on average.
  if (pixels - d.left_out >= 64) {
    EXPECT_LT(d.mean, 0.75);
  }
}

}  // namespace taviren::test
