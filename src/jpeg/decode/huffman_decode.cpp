// Huffman decoding with the table layout that the DHT parser builds: the code
// length is found by one comparison per bit against code_end, and every code
// value below 1024 (all codes of up to ten bits) is turned into its symbol by
// one look-up in direct_symbol.
#include "jpeg/decode/huffman_decode.h"

#include "jpeg/decode/bit_reader.h"
#include "jpeg/decode/entropy_decoder.h"

namespace taviren::decode {
namespace {

// One bit more: from the reservoir while it has any, else from a new byte
// (which leaves 7 bits).
uint16_t next_bit(EntropyDecoder& run) {
  DecoderState& d = run.decoder;
  if (d.bits_left > 0) {
    d.bits_left = static_cast<int16_t>(d.bits_left - 1);
    return static_cast<uint16_t>((d.bit_buffer >> d.bits_left) & 1);
  }
  return refill_bits(run, 1);
}

}  // namespace

int16_t decode_huffman(EntropyDecoder& run, const HuffmanTable& table) {
  // Example, with the codes 00 -> 5, 01 -> 6, 100 -> 7 (min_length 2,
  // code_end {0, 2, 5}): the bits 1 0 0 give code 10 = 2, not below
  // code_end of length 2, so one bit more makes 100 = 4 < 5, a code of
  // length 3, and direct_symbol[4] is 7.
  int16_t length = table.min_length;
  uint16_t code = get_bits(run, length);
  while (code >= table.code_end[static_cast<size_t>(length - 1)]) {
    // No code of 16 bits or less: a corrupt stream or table. The bits read
    // are gone; symbol 0 lets the block decoders go on.
    if (length >= 16) return 0;
    code = static_cast<uint16_t>((code << 1) | next_bit(run));
    ++length;
  }
  if (code < 1024) return table.direct_symbol[code];
  // A code longer than ten bits: its place among the symbols of its length.
  // Only a table whose counts run past the symbols it holds points outside;
  // those symbols were never stored and read as 0.
  const auto index = static_cast<uint16_t>(table.value_start[static_cast<size_t>(length - 1)] + code -
                                           table.first_code[static_cast<size_t>(length - 1)]);
  return index < table.symbols.size() ? table.symbols[index] : int16_t{0};
}

}  // namespace taviren::decode
