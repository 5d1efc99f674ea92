// What the scan stage of a run works on: the decoding and display stages it
// drives, the decoder's state and input it follows, the MCU's blocks, the
// strip, the prescan's map of the scan, the palette (a grey picture sets
// its own), the options, the kernels, the strip observer and the way to
// report and to end the run. The run makes one when it starts; every field
// refers to the run's own.
#pragma once

#include "common/console.h"
#include "common/end_run.h"
#include "scan/convert_kernels.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "display/pair_display.h"
#include "jpeg/decode/entropy_decoder.h"
#include "scan/scan_map.h"
#include "scan/strip_buffer.h"
#include "taviren/viewer.h"

namespace taviren::scan {

struct ScanRun {
  decode::EntropyDecoder& entropy;
  display::PairDisplay& pair_display;
  DecoderState& decoder;
  InputBuffer& input;
  McuBlocks& mcu;
  StripBuffer& strip;
  ScanMap& scan_map;
  Palette& palette;
  Settings& settings;
  const ConvertKernels& kernels;
  // Told after each MCU row of a displaying pass was converted into the
  // strip, before the output routine reads it; null when nobody asked.
  Observer*& strip_observer;
  Console& console;
  // Where a failed read is noted (see common/end_run.h).
  RunEnd& end;
  // Threads a displaying pass may use: 1 decodes and draws on the run's
  // own thread; more decode the next strips while this one is drawn.
  const int& threads;
};

}  // namespace taviren::scan
