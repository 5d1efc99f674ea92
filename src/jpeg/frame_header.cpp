// The frame header (SOF0 baseline, SOF1 extended sequential) and the scan
// header (SOS): every field checked where it is read, stored in DecoderState,
// reported at the chosen detail level, and the scan handed to one driver.
//
// The headers are checked and stored in the first pass only; the second pass
// (after a prescan) reads them again just to move through the file, and only
// the hand-off depends on what it reads.
#include "jpeg/frame_header.h"

#include <algorithm>

#include "common/console.h"
#include "common/end_run.h"
#include "common/messages.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/header_run.h"
#include "jpeg/marker_walk.h"

namespace taviren::jpeg {
namespace {

constexpr uint16_t kEoi = 0xD9, kSos = 0xDA;

// The largest header either parser reads: SOF is 6 + 3 * 4 bytes, SOS 1 +
// 2 * 4 (the rest of SOS is not needed by a sequential decoder).
constexpr size_t kHeaderBytes = 18;

bool first_pass(HeaderRun& run) { return run.entropy.decoder.pass <= 1; }

const uint8_t* payload(HeaderRun& run) { return reinterpret_cast<const uint8_t*>(run.scratch.data()); }

// Reads the segment's length field and its payload into scratch. A header
// shorter than its fields reads zeros past its end (which the checks then
// refuse: precision 0, size 0, sampling 0), never bytes of an earlier segment.
Status read_header_payload(HeaderRun& run, const char* too_long_message) {
  uint16_t length = 0;
  TAVIREN_TRY(read_length(run, length));
  if (length > kScratchSize) return failure(kExitData, DisplayStep::text_on, too_long_message, length);
  std::fill_n(run.scratch.begin(), kHeaderBytes, '\0');
  return read_bytes(run, length);
}

Status check_frame(HeaderRun& run, FrameKind kind) {
  DecoderState& d = run.entropy.decoder;
  const uint8_t* p = payload(run);

  const int precision = p[0];
  if (precision != 8) {
    if (kind == FrameKind::baseline) return failure(kExitData, DisplayStep::text_on, msg::bad_precision, precision);
    return failure(kExitData, DisplayStep::text_on, msg::no_12_bit);
  }

  // Signed 16-bit, so 32768 and above read as negative: 40000 shows as -25536.
  const auto height = static_cast<int16_t>(decode::get_be16(p + 1));
  const auto width = static_cast<int16_t>(decode::get_be16(p + 3));
  if (width <= 0 || height <= 0) return failure(kExitData, DisplayStep::text_on, msg::bad_image_size, width, height);
  d.image_height = height;
  d.image_width = width;

  // Zero components pass here; the scan header then names none that exists.
  const int count = p[5];
  if (count > 4) return failure(kExitData, DisplayStep::text_on, msg::too_many_components, count);

  int16_t max_h = 0, max_v = 0;
  for (int j = 0; j < count; ++j) {
    const uint8_t* c = p + 6 + 3 * j;
    const int16_t h = c[1] >> 4, v = c[1] & 15, q = c[2];
    if (h < 1 || h > 4) return failure(kExitData, DisplayStep::text_on, msg::bad_h_sampling, h);
    if (v < 1 || v > 4) return failure(kExitData, DisplayStep::text_on, msg::bad_v_sampling, v);
    if (q > 3) return failure(kExitData, DisplayStep::text_on, msg::bad_quant_table_id, q);
    d.components[static_cast<size_t>(j)] = {c[0], h, v, q, 0};
    max_h = std::max(max_h, h);
    max_v = std::max(max_v, v);
  }
  d.component_count = static_cast<int16_t>(count);
  d.max_h_sampling = max_h;
  d.max_v_sampling = max_v;
  return {};
}

void report_frame(HeaderRun& run, FrameKind kind) {
  const DecoderState& d = run.entropy.decoder;
  const int16_t level = run.settings.detail_level;
  if (level >= 2) {
    console::put(run.console, kind == FrameKind::baseline ? msg::report_sof0 : msg::report_sof1);
    console::print(run.console, msg::report_image_size, d.image_width, d.image_height);
    console::print(run.console, msg::report_component_count, d.component_count);
  } else {
    console::print(run.console, msg::image_size_line, d.image_width, d.image_height);
  }
  if (level < 3) return;
  for (int j = 0; j < d.component_count; ++j) {
    const ComponentInfo& c = d.components[static_cast<size_t>(j)];
    console::print(run.console, msg::report_frame_component, c.id, c.quant_table, c.h_sampling, c.v_sampling);
  }
  console::print(run.console, msg::report_max_sampling, d.max_h_sampling, d.max_v_sampling);
}

Status check_scan(HeaderRun& run, int count) {
  DecoderState& d = run.entropy.decoder;
  if (count > 4) return failure(kExitData, DisplayStep::text_on, msg::too_many_scan_components, count);
  const uint8_t* p = payload(run);
  for (int k = 0; k < 4; ++k) {
    ScanComponent& s = d.scan_components[static_cast<size_t>(k)];
    if (k >= count) {
      // Marks the entry unused, so that a driver can tell that an empty scan
      // names no component.
      s = {0, 0, 0, -1};
      continue;
    }
    const int16_t id = p[1 + 2 * k], dc = p[2 + 2 * k] >> 4, ac = p[2 + 2 * k] & 15;
    if (dc > 1 || !d.dc_tables[static_cast<size_t>(dc)].defined)
      return failure(kExitData, DisplayStep::text_on, msg::undefined_dc_table, dc);
    if (ac > 1 || !d.ac_tables[static_cast<size_t>(ac)].defined)
      return failure(kExitData, DisplayStep::text_on, msg::undefined_ac_table, ac);
    const int16_t j = find_component(run, id);
    if (j < 0) return failure(kExitData, DisplayStep::text_on, msg::undefined_component, id);
    const int16_t q = d.components[static_cast<size_t>(j)].quant_table;
    if (!d.quant_tables[static_cast<size_t>(q)].defined)
      return failure(kExitData, DisplayStep::text_on, msg::undefined_quant_table, q);
    s = {id, dc, ac, j};
  }
  return {};
}

void report_scan(HeaderRun& run, int count) {
  const int16_t level = run.settings.detail_level;
  if (level >= 2) console::put(run.console, msg::report_sos);
  if (level < 3) return;
  console::print(run.console, msg::report_scan_count, count);
  for (int k = 0; k < count; ++k) {
    const ScanComponent& s = run.entropy.decoder.scan_components[static_cast<size_t>(k)];
    console::print(run.console, msg::report_scan_component, s.component_id, s.dc_table, s.ac_table);
  }
}

}  // namespace

int16_t find_component(HeaderRun& run, int16_t id) {
  const DecoderState& d = run.entropy.decoder;
  for (int16_t j = 0; j < d.component_count; ++j)
    if (d.components[static_cast<size_t>(j)].id == id) return j;
  return -1;
}

Status parse_sof(HeaderRun& run, FrameKind kind, ReadyScan& scan) {
  scan = ReadyScan::none;
  TAVIREN_TRY(read_header_payload(run, msg::sof_too_long));
  if (first_pass(run)) {
    TAVIREN_TRY(check_frame(run, kind));
    report_frame(run, kind);
  }

  // Tables and other segments may stand between the two headers.
  uint16_t m = 0;
  TAVIREN_TRY(next_marker(run, m));
  if (m == kEoi) {
    // Not an error: the pass goes on with its EOI step.
    console::put(run.console, msg::no_sos);
    return {};
  }
  if (m != kSos) return failure(kExitData, DisplayStep::text_on, msg::unexpected_marker, m);
  return parse_sos(run, scan);
}

Status parse_sos(HeaderRun& run, ReadyScan& scan) {
  TAVIREN_TRY(read_header_payload(run, msg::sos_too_long));
  const int count = payload(run)[0];
  if (first_pass(run)) {
    TAVIREN_TRY(check_scan(run, count));
    report_scan(run, count);
  }

  const DecoderState& d = run.entropy.decoder;
  const bool report = run.settings.detail_level >= 3 && first_pass(run);
  if (count == d.component_count && d.component_count > 1) {
    if (report) console::put(run.console, msg::report_interleave);
    scan = ReadyScan::interleaved;
    return {};
  }
  if (report) console::put(run.console, msg::report_non_interleave);
  scan = ReadyScan::single;
  return {};
}

}  // namespace taviren::jpeg
