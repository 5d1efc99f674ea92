// run_single_scan: every scan that is not an interleaved scan of all the
// components of a multi-component frame. Only greyscale pictures (one
// component) are shown, in grey, with a 16-level grey palette.
#include "scan/single_scan.h"

#include "common/end_run.h"
#include "common/messages.h"
#include "display/display_model.h"
#include "display/grey_output.h"
#include "display/picture_setup.h"
#include "jpeg/decode/block_decoder.h"
#include "scan/sample_conversion.h"
#include "scan/scan_plan.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {
namespace {

// A scan of a single component is coded block by block in the component's
// own raster, whatever sampling factors the frame gives it: its MCU is one
// block. A greyscale file written with 2x2 factors therefore decodes as if
// they were 1x1, and the strip is one block row high.
void use_one_block_mcus(ScanRun& run) {
  DecoderState& d = run.entropy.decoder;
  d.components[0].h_sampling = 1;
  d.components[0].v_sampling = 1;
  d.max_h_sampling = 1;
  d.max_v_sampling = 1;
}

void set_grey_ramp(ScanRun& run) {
  for (int i = 0; i < 16; ++i) {
    const auto level = static_cast<uint8_t>(17 * i);
    run.pair_display.palette[static_cast<size_t>(i)] = {level, level, level};
  }
}

}  // namespace

ScanPlan single_plan(ScanRun& run) {
  const DecoderState& d = run.entropy.decoder;
  const ComponentInfo& c = d.components[0];
  const auto width = static_cast<int16_t>(8 * d.max_h_sampling);
  const auto height = static_cast<int16_t>(8 * d.max_v_sampling);
  if (run.settings.output_mode == 8)
    return {decode::decode_mcu_dc, convert_dc_eighth, width, height, display::output_strip_eighth,
            StripContent::eighth_grey};
  const bool direct = c.h_sampling == d.max_h_sampling && c.v_sampling == d.max_v_sampling;
  return {decode::decode_mcu,
          direct ? convert_luma_direct : convert_luma,
          width,
          height,
          run.settings.output_mode == 2 ? display::output_strip_mono_half : display::output_strip_mono,
          StripContent::grey,
          decode::decode_mcu_dc};
}

Status run_single_scan(ScanRun& run) {
  DecoderState& d = run.entropy.decoder;
  // The scan must hold the frame's one component; an empty scan of a
  // one-component frame holds nothing to show.
  if (d.component_count != 1 || d.scan_components[0].component != 0)
    return failure(kExitPicture, DisplayStep::text_on, msg::non_interleave_unsupported);
  d.palette_known = -1;
  use_one_block_mcus(run);
  const PlanesReleased release{run};
  if (!allocate_plane(run, 0)) return failure(kExitPicture, DisplayStep::text_on, msg::out_of_memory);
  set_grey_ramp(run);
  display::setup_picture_display(run.pair_display, strip_input(run, run.strip));
  display::text_off(run.pair_display);
  return run_scan_plan(run, fit_output(run, single_plan(run)));
}

}  // namespace taviren::scan
