// The entropy decoder: the stage that reads the scan's coded data into the
// blocks of each MCU. It owns the decoder's state (the frame, the tables the
// headers load into it, the bit reservoir, the DC predictors and the
// restart countdown), the input, the blocks of the MCU and the fast path's
// look-ups; it reads the run's kernels and options. A worker thread owns one
// of its own, started at a landmark of the scan.
#pragma once

#include <memory>

#include "common/console.h"
#include "common/end_run.h"
#include "common/settings.h"
#include "jpeg/decode/decode_kernels.h"
#include "jpeg/decode/decoder_state.h"
#include "jpeg/decode/input_buffer.h"
#include "jpeg/decode/mcu_blocks.h"

namespace taviren::decode {

struct CodeCaches;

struct EntropyDecoder {
  EntropyDecoder(const DecodeKernels& kernels, const Settings& settings, Console& console)
      : kernels(kernels), settings(settings), end{&console, {}} {}
  EntropyDecoder(const EntropyDecoder&) = delete;
  EntropyDecoder& operator=(const EntropyDecoder&) = delete;

  DecoderState decoder{};
  InputBuffer input{};
  McuBlocks mcu{};
  // The wide reader's look-ups, made on first use and kept from MCU to MCU.
  std::shared_ptr<CodeCaches> code_caches;
  const DecodeKernels& kernels;
  const Settings& settings;
  // Where a failed read is noted (see common/end_run.h), with the console
  // where Ctrl-C is noticed and the restart markers are reported.
  RunEnd end;
};

// The decoder's state, the input (no file) and the blocks as a new run finds
// them, and no failure noted; the look-ups are kept, as they go by the
// tables' stamps.
void reset_entropy_decoder(EntropyDecoder& entropy);

}  // namespace taviren::decode
