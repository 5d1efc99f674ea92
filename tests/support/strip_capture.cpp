/*
 * Runs one decode pass on the program's shared run state and assembles the picture from the strips
 * an observer is shown. Each call resets the settings, attaches its own collector for the pass and
 * detaches it afterwards, so calls must not overlap.
 */
#include "support/strip_capture.h"

#include <cstdio>
#include <stdexcept>

#include "driver/decode_pass.h"
#include "driver/settings.h"
#include "jpeg/decode/byte_reader.h"
#include "support/entropy_bytes.h"
#include "support/stage_run.h"

namespace taviren::test {
namespace {

void collect_strip(StripCapture& capture, StripContent content, int y0) {
  const DecoderState& d = run.decoder;
  const StripBuffer& s = run.strip;
  capture.strip_lines.push_back(y0);
  capture.stride = s.stride;
  capture.rows = s.rows;
  capture.content = content;
  DecodedImage& image = capture.image;
  const bool eighth = content == StripContent::eighth_grey;
  // The first strip fixes the size and format of the picture; later ones only fill in rows.
  if (image.pixels.empty()) {
    image.components = content == StripContent::rgb ? 3 : 1;
    // Rounds up, so a width of 65 gives 9.
    image.width = eighth ? (d.image_width + 7) / 8 : d.image_width;
    image.height = eighth ? (d.image_height + 7) / 8 : d.image_height;
    image.pixels.assign(static_cast<size_t>(image.width * image.height * image.components), 0);
  }
  // y0 counts full-size lines: 16 becomes row 2 of the eighth-size picture.
  const int first = eighth ? y0 / 8 : y0;
  const int rows = eighth ? d.max_v_sampling : s.rows;
  // Cuts off padding below the picture: at height 50, a 16-row strip at 48 adds two rows.
  for (int i = 0; i < rows && first + i < image.height; ++i)
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < image.components; ++c)
        image.pixels[static_cast<size_t>(((first + i) * image.width + x) * image.components + c)] =
            s.row_pointers[static_cast<size_t>(c)][static_cast<size_t>(i)][x];
}

class Collector final : public Observer {
 public:
  explicit Collector(StripCapture& capture) : capture_(capture) {}
  void strip_converted(const StripView& strip) override { collect_strip(capture_, strip.content, strip.y0); }

 private:
  StripCapture& capture_;
};

}  // namespace

StripCapture decode_in_process(const std::vector<uint8_t>& jpeg, int16_t output_mode) {
  driver::init_settings(run);
  // Follows init_settings so that these values hold whatever it sets.
  run.settings.output_mode = output_mode;
  run.settings.detail_level = 0;
  run.decoder.palette_known = -1;
  StripCapture capture;
  Collector collector(capture);
  run.strip_observer = &collector;
  {
    const FedInput input{Bytes(jpeg)};
    capture.out = printed([&] { capture.exit_code = exit_code_of([] { driver::decode_pass(run); }); });
  }
  // The collector is local while the run state outlives this call, so the pointer must not stay
  // behind.
  run.strip_observer = nullptr;
  return capture;
}

}  // namespace taviren::test
