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

// Takes bytes up to a 0xFF, then the fill bytes; the code after them.
Status next_marker_code(HeaderRun& run, uint8_t& code) {
  while (decode::next_byte(run.entropy.input, run.entropy.end) != 0xFF)
    if (failed(run.entropy.end)) return take_noted(run.entropy.end);
  code = decode::next_byte(run.entropy.input, run.entropy.end);
  while (code == 0xFF) code = decode::next_byte(run.entropy.input, run.entropy.end);
  return take_noted(run.entropy.end);
}

bool is_frame_code(uint16_t c) {
  return (c >= 0xC0 && c <= 0xC3) || (c >= 0xC5 && c <= 0xC7) || (c >= 0xC9 && c <= 0xCB) ||
         (c >= 0xCD && c <= 0xCF);
}

}  // namespace

DisplayStep segment_step(const HeaderRun& run) {
  return run.in_eoi_step ? DisplayStep::restore_display : DisplayStep::text_on;
}

Status read_bytes(HeaderRun& run, int32_t n) {
  // scratch holds 4096 bytes and a terminating zero; callers never ask for
  // more, and anything beyond is taken from the file but not stored.
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t byte = decode::next_byte(run.entropy.input, run.entropy.end);
    if (failed(run.entropy.end)) return take_noted(run.entropy.end);
    if (i < kScratchSize) run.scratch[static_cast<size_t>(i)] = static_cast<char>(byte);
  }
  return {};
}

Status read_length(HeaderRun& run, uint16_t& length) {
  length = static_cast<uint16_t>(decode::read_u16(run.entropy.input, run.entropy.end) - 2);
  return take_noted(run.entropy.end);
}

Status read_segment_any_length(HeaderRun& run, uint16_t& length) {
  TAVIREN_TRY(read_length(run, length));
  if (length > kScratchSize) {
    TAVIREN_TRY(read_bytes(run, kScratchSize));
    decode::skip_bytes(run.entropy.input, run.entropy.end, length - kScratchSize);
    return take_noted(run.entropy.end);
  }
  return read_bytes(run, length);
}

Status skip_segment(HeaderRun& run) {
  uint16_t length = 0;
  return read_segment_any_length(run, length);
}

Status next_marker(HeaderRun& run, uint16_t& marker) {
  for (;;) {
    uint8_t code = 0;
    TAVIREN_TRY(next_marker_code(run, code));
    if (code == 0x00) continue;  // a stuffed zero, not a marker
    if (is_frame_code(code) || (code >= 0xD0 && code <= 0xDA)) {
      marker = code;
      return {};
    }
    switch (code) {
      case kDht: TAVIREN_TRY(parse_dht(run)); continue;
      case kDqt: TAVIREN_TRY(parse_dqt(run)); continue;
      case kDnl: TAVIREN_TRY(parse_dnl(run)); continue;
      case kDri: TAVIREN_TRY(parse_dri(run)); continue;
      case kApp0: TAVIREN_TRY(parse_app0(run)); continue;
      case kApp1: TAVIREN_TRY(parse_app1(run)); continue;
      case kApp9: TAVIREN_TRY(parse_app9(run)); continue;
      case kCom: TAVIREN_TRY(parse_com(run)); continue;
      default: break;
    }
    if (code >= 0xE1 && code <= 0xEF) {
      TAVIREN_TRY(skip_segment(run));
      continue;
    }
    // 0x01..0xBF, JPG, DAC, DHP, EXP, 0xF0..0xFD: nothing this viewer reads.
    return failure(kExitData, segment_step(run), msg::bad_marker, code);
  }
}

Status start_pass(HeaderRun& run, ReadyScan& scan) {
  scan = ReadyScan::none;
  // Whatever precedes SOI is ignored.
  for (uint8_t code = 0; code != kSoi;) TAVIREN_TRY(next_marker_code(run, code));
  run.entropy.decoder.soi_seen = true;
  if (run.settings.detail_level >= 2 && run.entropy.decoder.pass <= 1) console::put(run.console, msg::report_soi);

  uint16_t m = 0;
  TAVIREN_TRY(next_marker(run, m));
  if (m == kSof0) return parse_sof(run, FrameKind::baseline, scan);
  if (m == kSof1) return parse_sof(run, FrameKind::extended, scan);
  if (m == 0xC2 || m == 0xC3 || (m >= 0xC5 && m <= 0xC7))
    return failure(kExitData, DisplayStep::text_on, msg::unsupported_format, m);
  if (m != kEoi) return failure(kExitData, DisplayStep::text_on, msg::frame_not_found, m);
  console::put(run.console, msg::no_picture);
  return {};
}

Status end_pass(HeaderRun& run) {
  const bool first_pass = run.entropy.decoder.pass <= 1;
  // Only what the buffer still holds is looked at; when it is empty, the
  // file is not read further.
  if (run.entropy.input.bytes_left > 0) {
    run.in_eoi_step = true;
    uint16_t end = 0;
    Status s = next_marker(run, end);
    run.in_eoi_step = false;
    if (!s.ok()) return s;
    if (end == kEoi && run.settings.detail_level >= 2 && first_pass) console::put(run.console, msg::report_eoi);
  }
  return {};
}

}  // namespace taviren::jpeg
