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

// One displaying pass (palette settled, no prescan) at detail level 0.
StripCapture decode_in_process(const std::vector<uint8_t>& jpeg, int16_t output_mode);

}  // namespace taviren::test
