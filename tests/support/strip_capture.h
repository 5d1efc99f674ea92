// Whole pictures through the viewer's own displaying pass in this process,
// with the strip observer collecting what each MCU row was converted to; and
// libjpeg-turbo's decode of the same file in the colour spaces and scales
// that the viewer's modes correspond to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "support/jpeg_maker.h"

namespace taviren::test {

struct StripCapture {
  int exit_code = -1;         // -1 when the pass returned
  std::string out;            // what the pass printed
  DecodedImage image;         // the converted picture, cropped as --decoded does
  std::vector<int> strip_lines;  // y0 of every strip, in order
  int32_t stride = 0;         // of the strip, as the observer saw it
  int rows = 0;
  StripContent content = StripContent::rgb;
};

// One displaying pass (palette settled, no prescan) at detail level 0, on a
// run state the caller owns (its kernel table, say).
StripCapture decode_in_process(RunState& run, const std::vector<uint8_t>& jpeg, int16_t output_mode);

// How far a picture the viewer decoded lies from libjpeg-turbo's decode of
// the same file. The viewer converts colour from the unclamped transform
// output, while libjpeg-turbo clamps Y, Cb and Cr to 0..255 first; where the
// reference has a clamped component the two may rightly differ, so with
// ycbcr given (the reference in that space) those pixels are left out and
// counted.
struct ReferenceDifference {
  int largest = 0;
  double mean = 0;
  int left_out = 0;
};
ReferenceDifference difference_from_reference(const DecodedImage& ours, const DecodedImage& reference,
                                              const DecodedImage* ycbcr);

// Expects `ours`, the viewer's decode of `jpeg` in RGB (colour true) or in
// grey, at full size or one-eighth (the DC-only picture), to be the
// reference's within the bounds of rounding: no sample more than 3 levels
// away (1 for the DC-only picture, which differs by the rounding of one
// division), well under a level on average, and at most a quarter of the
// pixels left out.
void expect_like_reference(const std::vector<uint8_t>& jpeg, const DecodedImage& ours, bool colour, bool eighth);

}  // namespace taviren::test
