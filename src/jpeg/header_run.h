// What the header stage of a run works on: the decoder's state that the
// headers fill (frame, components, tables, restart interval), the input, the
// scratch area for segment payloads, the palette a palette hint sets, the
// options, the count that stamps each loaded table, whether the
// pass is in its EOI step, and the way to report and to end the run. The
// run makes one when it starts; every field refers to the run's own.
#pragma once

#include <cstdint>

#include "common/console.h"
#include "common/end_run.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "jpeg/decode/decoder_state.h"
#include "jpeg/decode/input_buffer.h"

namespace taviren::jpeg {

struct HeaderRun {
  DecoderState& decoder;
  InputBuffer& input;
  Scratch& scratch;
  Palette& palette;
  // A palette hint of a grey picture may change the output mode.
  Settings& settings;
  uint64_t& table_stamps;
  bool& in_eoi_step;
  Console& console;
  // Where a failed read is noted (see common/end_run.h).
  RunEnd& end;
};

}  // namespace taviren::jpeg
