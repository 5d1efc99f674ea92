// Refilling the bit reservoir from the input buffer, with the removal of
// stuffed zero bytes, and the restart markers between restart intervals.
#include "jpeg/decode/bit_reader.h"
#include "jpeg/decode/entropy_decoder.h"

#include <algorithm>

#include "common/console.h"
#include "common/end_run.h"
#include "common/messages.h"
#include "jpeg/decode/byte_reader.h"

namespace taviren::decode {
namespace {

constexpr uint8_t kRst0 = 0xD0, kRst7 = 0xD7;

// A 0xFF data byte enters the reservoir; the byte after it must be the
// stuffed zero, which is dropped. Anything else is a marker where data was
// expected (an early EOI, a restart marker without DRI, ...).
void drop_stuffed_zero(EntropyDecoder& run) {
  const uint8_t c = next_byte(run.input, run.end);
  if (c != 0x00) note_read_failure(run, failure(kExitData, DisplayStep::restore_display, msg::marker_in_data, c));
}

}  // namespace

void note_read_failure(EntropyDecoder& run, Failure f) {
  f.position = input_position(run.input);
  note_failure(run.end, std::move(f));
}

uint16_t refill_bits(EntropyDecoder& run, int16_t n) {
  DecoderState& d = run.decoder;
  const auto mask = bit_masks[static_cast<size_t>(n)];
  if (n <= d.bits_left + 8) {
    // One byte suffices. The reservoir keeps its low 16 bits; at most 7 of
    // the old ones were unread, so none of those is shifted out.
    const uint8_t b = next_byte(run.input, run.end);
    d.bit_buffer = static_cast<uint16_t>((d.bit_buffer << 8) | b);
    if (b == 0xFF) drop_stuffed_zero(run);
    d.bits_left = static_cast<int16_t>(d.bits_left + 8 - n);
    return static_cast<uint16_t>((d.bit_buffer >> d.bits_left) & mask);
  }
  // Two bytes: up to 7 unread bits and 16 new ones need a wider register.
  // Example: n = 16 with 7 bits left takes two bytes (23 bits) and leaves 7.
  uint32_t accumulator = d.bit_buffer;
  while (n > d.bits_left) {
    const uint8_t b = next_byte(run.input, run.end);
    accumulator = (accumulator << 8) | b;
    d.bits_left = static_cast<int16_t>(d.bits_left + 8);
    if (b == 0xFF) drop_stuffed_zero(run);
  }
  d.bits_left = static_cast<int16_t>(d.bits_left - n);
  d.bit_buffer = static_cast<uint16_t>(accumulator);
  return static_cast<uint16_t>((accumulator >> d.bits_left) & mask);
}

void check_restart(EntropyDecoder& run) {
  DecoderState& d = run.decoder;
  if (d.restart_interval == 0) return;
  // DRI leaves the countdown at interval + 1, so with an interval of 4 the
  // markers come before MCUs 4, 8, 12, ...
  d.restart_countdown = fixed16::sub(d.restart_countdown, 1);
  if (d.restart_countdown <= 0) process_restart(run);
}

void process_restart(EntropyDecoder& run) {
  // Whatever lies between the last data byte and the marker is skipped, and
  // so are fill bytes before the marker code.
  while (next_byte(run.input, run.end) != 0xFF)
    if (failed(run.end)) return;
  uint8_t m = next_byte(run.input, run.end);
  while (m == 0xFF) m = next_byte(run.input, run.end);
  if (failed(run.end)) return;
  if (m < kRst0 || m > kRst7) {
    note_read_failure(run, failure(kExitData, DisplayStep::restore_display, msg::unexpected_marker_in_data, m));
    return;
  }
  // The number of the marker is not checked against any sequence.
  if (run.settings.detail_level >= 5) console::print(*run.end.console, msg::report_restart, m - kRst0);

  DecoderState& d = run.decoder;
  d.restart_countdown = d.restart_interval;
  // The fill bits of the last data byte are dropped. Nothing reads the
  // spent bits above bits_left; clearing them makes the state after a
  // restart the same however it was reached, so that a reader started at
  // a marker on another thread can be compared with this one.
  d.bits_left = 0;
  d.bit_buffer = 0;
  const int count = std::clamp<int>(d.component_count, 0, static_cast<int>(d.components.size()));
  for (int j = 0; j < count; ++j) d.components[static_cast<size_t>(j)].dc_predictor = 0;
}

}  // namespace taviren::decode
