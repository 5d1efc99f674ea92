// run_interleaved_scan: a colour picture whose one scan interleaves its three
// components, decoded MCU row by MCU row into the three strip planes and
// drawn strip by strip in the output mode.
#include "scan/interleaved_scan.h"

#include "common/end_run.h"
#include "common/messages.h"
#include "display/color_output.h"
#include "display/display_model.h"
#include "display/grey_output.h"
#include "display/picture_setup.h"
#include "jpeg/decode/block_decoder.h"
#include "scan/fit_prescan.h"
#include "scan/sample_conversion.h"
#include "scan/scan_plan.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {
namespace {

const ComponentInfo& scan_entry(ScanRun& run, size_t k) {
  const DecoderState& d = run.entropy.decoder;
  return d.components[static_cast<size_t>(d.scan_components[k].component)];
}

bool sampled(const ComponentInfo& c, int16_t h, int16_t v) { return c.h_sampling == h && c.v_sampling == v; }

}  // namespace

ScanPlan interleaved_plan(ScanRun& run) {
  const DecoderState& d = run.entropy.decoder;
  const ComponentInfo& luma = scan_entry(run, 0);
  // Every MCU is 8 Hmax x 8 Vmax pixels. With both chrominance components at
  // 1x1 the luminance factors are the maxima, so the three special converters
  // cover exactly their MCU.
  const auto width = static_cast<int16_t>(8 * d.max_h_sampling);
  const auto height = static_cast<int16_t>(8 * d.max_v_sampling);
  switch (run.settings.output_mode) {
    case 1:
      return {decode::decode_mcu_luma,
              sampled(luma, d.max_h_sampling, d.max_v_sampling) ? convert_luma_direct : convert_luma,
              width,
              height,
              display::output_strip_mono,
              StripContent::grey,
              decode::decode_mcu_luma_dc};
    case 8:
      return {decode::decode_mcu_dc, convert_dc_eighth, width, height, display::output_strip_eighth,
              StripContent::eighth_grey};
    default: {
      // Modes 0 and 2 differ only in the output routine.
      void (*converter)(ScanRun&, int32_t) = convert_mcu;
      if (sampled(scan_entry(run, 1), 1, 1) && sampled(scan_entry(run, 2), 1, 1)) {
        if (sampled(luma, 1, 1)) converter = run.kernels.convert_mcu_h1v1;
        else if (sampled(luma, 2, 1)) converter = run.kernels.convert_mcu_h2v1;
        else if (sampled(luma, 2, 2)) converter = run.kernels.convert_mcu_h2v2;
        else if (McuConverter made = run.kernels.converter_for_luma(luma.h_sampling, luma.v_sampling)) converter = made;
      }
      return {decode::decode_mcu,
              converter,
              width,
              height,
              run.settings.output_mode == 2 ? display::output_strip_color_half : display::output_strip_color,
              StripContent::rgb,
              decode::decode_mcu_dc};
    }
  }
}

Status run_interleaved_scan(ScanRun& run) {
  if (run.entropy.decoder.component_count != 3) return failure(kExitPicture, DisplayStep::text_on, msg::unknown_color_space);
  const PlanesReleased release{run};
  for (int p = 0; p < 3; ++p)
    if (!allocate_plane(run, p)) return failure(kExitPicture, DisplayStep::text_on, msg::out_of_memory);
  display::setup_picture_display(run.pair_display, strip_input(run, run.strip));
  display::text_off(run.pair_display);
  // A fitted run's prescan decoded the picture already.
  bool drawn = false;
  TAVIREN_TRY(draw_kept_screen(run, drawn));
  if (drawn) return {};
  return run_scan_plan(run, fit_output(run, interleaved_plan(run)));
}

}  // namespace taviren::scan
