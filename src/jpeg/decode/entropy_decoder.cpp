// The entropy decoder as a new run finds it.
#include "jpeg/decode/entropy_decoder.h"

namespace taviren::decode {

void reset_entropy_decoder(EntropyDecoder& e) {
  e.decoder = DecoderState{};
  e.input = InputBuffer{};
  e.input.handle = -1;
  e.mcu = McuBlocks{};
  e.end.noted.reset();
}

}  // namespace taviren::decode
