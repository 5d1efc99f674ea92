// The row conversion of a test's own with the two stages it drives: the
// entropy decoder it reads the MCUs with and the pair display it hands the
// strips to, with the strip, the prescan's map, the viewer's default options,
// a kernel table and a console whose messages go to standard output. Each
// test makes its own; nothing of the driver is built.
#pragma once

#include "common/color_histogram.h"
#include "common/console.h"
#include "common/settings.h"
#include "display/pair_display.h"
#include "driver/kernel_tables.h"
#include "jpeg/decode/entropy_decoder.h"
#include "scan/scan_map.h"
#include "scan/scan_run.h"
#include "scan/strip_buffer.h"

namespace taviren::test {

struct ScanStage {
  explicit ScanStage(KernelLevel level = best_kernel_level());
  ~ScanStage();
  ScanStage(const ScanStage&) = delete;
  ScanStage& operator=(const ScanStage&) = delete;

  // The defaults again; the decoder's state, the display, the strip and the
  // map as a new run finds them.
  void reset();

  Settings settings{};
  KernelTable kernels;
  Console console;
  decode::EntropyDecoder entropy{kernels.decode, settings, console};
  display::PairDisplay pair_display{settings, kernels.display, console};
  StripBuffer strip{};
  scan::ScanMap scan_map{};
  ColorHistogram histogram{};
  Observer* strip_observer = nullptr;
  int threads = 1;
  scan::ScanRun scan_run{entropy, pair_display, strip, scan_map, settings, kernels.convert, strip_observer, console, threads};
};

}  // namespace taviren::test
