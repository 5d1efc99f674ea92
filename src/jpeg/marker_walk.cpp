// The marker walk: finds the markers of the stream, hands each segment to its
// parser, and walks a pass over the file from SOI to the scan and from the
// scan to EOI.
#include "jpeg/marker_walk.h"

#include "common/console.h"
#include "common/end_run.h"
#include "common/messages.h"
#include "jpeg/app_segments.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/frame_header.h"
#include "jpeg/header_run.h"
#include "jpeg/table_segments.h"

namespace taviren::jpeg {
namespace {

constexpr uint16_t kSof0 = 0xC0, kSof1 = 0xC1, kDht = 0xC4, kSoi = 0xD8, kEoi = 0xD9, kDqt = 0xDB,
                   kDnl = 0xDC, kDri = 0xDD, kApp0 = 0xE0, kApp1 = 0xE1, kApp9 = 0xE9, kCom = 0xFE;

// Takes bytes up to a 0xFF, then the fill bytes; returns the code after them.
uint8_t next_marker_code(HeaderRun& run) {
  while (decode::next_byte(run.input, run.end) != 0xFF) {
  }
  uint8_t code = decode::next_byte(run.input, run.end);
  while (code == 0xFF) code = decode::next_byte(run.input, run.end);
  return code;
}

bool is_frame_code(uint16_t c) {
  return (c >= 0xC0 && c <= 0xC3) || (c >= 0xC5 && c <= 0xC7) || (c >= 0xC9 && c <= 0xCB) ||
         (c >= 0xCD && c <= 0xCF);
}

}  // namespace

void read_bytes(HeaderRun& run, int32_t n) {
  // scratch holds 4096 bytes and a terminating zero; callers never ask for
  // more, and anything beyond is taken from the file but not stored.
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t byte = decode::next_byte(run.input, run.end);
    if (i < kScratchSize) run.scratch[static_cast<size_t>(i)] = static_cast<char>(byte);
  }
}

uint16_t read_segment_any_length(HeaderRun& run) {
  const auto length = static_cast<uint16_t>(decode::read_u16(run.input, run.end) - 2);
  if (length > kScratchSize) {
    read_bytes(run, kScratchSize);
    decode::skip_bytes(run.input, run.end, length - kScratchSize);
  } else {
    read_bytes(run, length);
  }
  return length;
}

void skip_segment(HeaderRun& run) { read_segment_any_length(run); }

uint16_t next_marker(HeaderRun& run) {
  for (;;) {
    const uint16_t code = next_marker_code(run);
    if (code == 0x00) continue;  // a stuffed zero, not a marker
    if (is_frame_code(code) || (code >= 0xD0 && code <= 0xDA)) return code;
    switch (code) {
      case kDht: parse_dht(run); continue;
      case kDqt: parse_dqt(run); continue;
      case kDnl: parse_dnl(run); continue;
      case kDri: parse_dri(run); continue;
      case kApp0: parse_app0(run); continue;
      case kApp1: parse_app1(run); continue;
      case kApp9: parse_app9(run); continue;
      case kCom: parse_com(run); continue;
      default: break;
    }
    if (code >= 0xE1 && code <= 0xEF) {
      skip_segment(run);
      continue;
    }
    // 0x01..0xBF, JPG, DAC, DHP, EXP, 0xF0..0xFD: nothing this viewer reads.
    fail(run.end, DisplayStep::for_segment, kExitData, msg::bad_marker, code);
  }
}

ReadyScan start_pass(HeaderRun& run) {
  // Whatever precedes SOI is ignored.
  while (next_marker_code(run) != kSoi) {
  }
  run.decoder.soi_seen = true;
  if (run.settings.detail_level >= 2 && run.decoder.pass <= 1) console::put(run.console, msg::report_soi);

  const uint16_t m = next_marker(run);
  if (m == kSof0) return parse_sof(run, FrameKind::baseline);
  if (m == kSof1) return parse_sof(run, FrameKind::extended);
  if (m == 0xC2 || m == 0xC3 || (m >= 0xC5 && m <= 0xC7))
    fail(run.end, DisplayStep::text_on, kExitData, msg::unsupported_format, m);
  if (m != kEoi) fail(run.end, DisplayStep::text_on, kExitData, msg::frame_not_found, m);
  console::put(run.console, msg::no_picture);
  return ReadyScan::none;
}

void end_pass(HeaderRun& run) {
  const bool first_pass = run.decoder.pass <= 1;
  // Only what the buffer still holds is looked at; when it is empty, the
  // file is not read further.
  if (run.input.bytes_left > 0) {
    run.in_eoi_step = true;
    const uint16_t end = next_marker(run);
    run.in_eoi_step = false;
    if (end == kEoi && run.settings.detail_level >= 2 && first_pass) console::put(run.console, msg::report_eoi);
  }
}

}  // namespace taviren::jpeg
