// What the decoding stage of a run works on: the decoder's state (tables,
// components, bit reservoir), the input, the blocks of the MCU, the kernels
// with the fast paths' look-ups, the options it reads and the way to report
// and to end the run. The run makes one when it starts; every field refers
// to the run's own.
#pragma once

#include <memory>

#include "common/console.h"
#include "common/end_run.h"
#include "jpeg/decode/decode_kernels.h"
#include "common/settings.h"
#include "jpeg/decode/decoder_state.h"
#include "jpeg/decode/input_buffer.h"
#include "jpeg/decode/mcu_blocks.h"

namespace taviren::decode {

struct CodeCaches;

struct DecodeRun {
  DecoderState& decoder;
  InputBuffer& input;
  McuBlocks& mcu;
  const DecodeKernels& kernels;
  // The wide reader's look-ups, made on first use and kept from MCU to MCU.
  std::shared_ptr<CodeCaches>& code_caches;
  const Settings& settings;
  Console& console;
  // Where a failed read is noted (see common/end_run.h).
  RunEnd& end;
};

}  // namespace taviren::decode
