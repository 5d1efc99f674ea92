// The header stage and the entropy decoder of a test's own, with what they
// read: the viewer's default options, a kernel table, a console whose
// messages go to standard output, the work area the segments are read into
// and the palette a palette hint sets. Each test makes its own; nothing of
// the display or the scan drivers is built.
#pragma once

#include <functional>

#include "common/console.h"
#include "common/end_run.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "driver/kernel_tables.h"
#include "jpeg/decode/entropy_decoder.h"
#include "jpeg/decode/input_buffer.h"
#include "jpeg/header_run.h"

namespace taviren::test {

struct DecodeStage {
  explicit DecodeStage(KernelLevel level = best_kernel_level());
  DecodeStage(const DecodeStage&) = delete;
  DecodeStage& operator=(const DecodeStage&) = delete;

  // The defaults again, and the decoder's state, the input, the work area
  // and the palette as a new run finds them (the tables' stamp count goes
  // on, as in a run).
  void reset();

  Settings settings{};
  KernelTable kernels;
  Console console;
  decode::EntropyDecoder entropy{kernels.decode, settings, console};
  Scratch scratch{};
  Palette palette{};
  jpeg::HeaderRun header_run{entropy, scratch, palette, settings, console};
};

// The exit code with which a stage's call ended, its message printed as
// the run's driver prints it, or -1 when it did not fail; `step`, when
// given, gets how far the failure would put the display back.
int exit_code_of(DecodeStage& stage, const std::function<Status()>& call, DisplayStep* step = nullptr);
// The same for a call that reads without returning a status (the bit
// reader's): the failure its reads noted.
int noted_exit_code_of(DecodeStage& stage, const std::function<void()>& call, DisplayStep* step = nullptr);

}  // namespace taviren::test
