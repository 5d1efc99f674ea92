// Huffman decoding on the bit reader, with the table layout that the DHT
// parser builds.
#pragma once

#include <cstdint>

#include "jpeg/decode/decoder_state.h"

namespace taviren::decode {

struct EntropyDecoder;

// The next Huffman symbol of a loaded table (min_length 1..16, which the scan
// header guarantees by accepting only defined tables). A bit string that is
// no code of the table within 16 bits gives symbol 0 after those 16 bits:
// size 0 for a DC table, end of block for an AC table, so a corrupt spot
// decodes on as a flat block.
int16_t decode_huffman(EntropyDecoder& run, const HuffmanTable& table);

}  // namespace taviren::decode
