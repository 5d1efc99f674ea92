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
  // The stages it drives: the entropy decoder it reads the MCUs with (the
  // decoder's state, the input, the blocks), and the pair display it hands
  // the strips to (which holds the palette a grey picture sets).
  decode::EntropyDecoder& entropy;
  display::PairDisplay& pair_display;
  StripBuffer& strip;
  ScanMap& scan_map;
  Settings& settings;
  const ConvertKernels& kernels;
  // Told after each MCU row of a displaying pass was converted into the
  // strip, before the output routine reads it; null when nobody asked.
  Observer*& strip_observer;
  // The run's console (a worker's view has the worker's own).
  Console& console;
  // Threads a displaying pass may use: 1 decodes and draws on the run's
  // own thread; more decode the next strips while this one is drawn.
  const int& threads;
};

}  // namespace taviren::scan
