// The conversion with libjpeg-turbo: read the coefficients, write them
// again as a sequential Huffman file. The bounds are checked first on the
// file's own headers (conversion_cost), so that a refused file costs no more
// than that walk; libjpeg's own limit on memory and a watch over the scans
// it reads stand behind them.
#include "port/transcode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

#include "port/conversion_cost.h"

namespace taviren::port {
namespace {

constexpr int kExitData = 3;
constexpr int kExitKind = 4;

bool converted_marker(int marker) {
  // Progressive Huffman, sequential and progressive arithmetic: DCT frames
  // whose coefficients a baseline file can hold. Lossless and hierarchical
  // frames cannot be converted; the viewer refuses them as before.
  return marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

const char* kind_of(int marker) {
  if (marker == 0xC2) return "a progressive JPEG";
  if (marker == 0xC9) return "an arithmetic-coded JPEG";
  return "an arithmetic-coded progressive JPEG";
}

int64_t megabytes_up(int64_t bytes) { return (bytes + kMegabyte - 1) / kMegabyte; }

std::string file_size_text(size_t size) {
  if (size < static_cast<size_t>(kMegabyte)) return std::to_string((size + 1023) / 1024) + " KB";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(size) / static_cast<double>(kMegabyte));
  return text;
}

std::string count_text(int64_t n) {
  char text[32];
  if (n >= 1000000000) std::snprintf(text, sizeof text, "%.1f billion", static_cast<double>(n) / 1e9);
  else std::snprintf(text, sizeof text, "%.1f million", static_cast<double>(n) / 1e6);
  return text;
}

// What the conversion of one file may take, and how to say it.
struct Limit {
  int64_t memory;
  int64_t steps;
  std::string memory_said;  // "the 128 MB allowed for a file of 12 KB"
  std::string steps_said;   // "the 1.1 billion allowed for a file of 12 KB"
};

Limit limit_of(const TranscodeBounds& bounds, size_t size) {
  Limit limit;
  limit.memory = bounds.max_memory > 0 ? bounds.max_memory : default_max_memory(size);
  limit.steps = std::max(kStepsPerMemoryByte * limit.memory, kStepsPerFileByte * static_cast<int64_t>(size));
  const std::string whose = bounds.max_memory > 0 ? " that --max-memory=" + std::to_string(bounds.max_memory / kMegabyte) + " allows"
                                                  : " allowed for a file of " + file_size_text(size);
  limit.memory_said = "the " + std::to_string(limit.memory / kMegabyte) + " MB" + whose;
  limit.steps_said = "the " + count_text(limit.steps) + whose;
  return limit;
}

std::string size_text(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string too_much_memory(int marker, int width, int height, int64_t bytes, const Limit& limit) {
  const int64_t needed = megabytes_up(bytes);
  return "it is " + std::string(kind_of(marker)) + " of " + size_text(width, height) +
         ", whose conversion to baseline would hold " + std::to_string(needed) + " MB of coefficients, more than " +
         limit.memory_said + " (--max-memory=" + std::to_string(needed) + " allows it)";
}

std::string too_much_work(int marker, int scans, int64_t steps, const Limit& limit) {
  return "it is " + std::string(kind_of(marker)) + " whose " + std::to_string(scans) + " scan" + (scans == 1 ? "" : "s") +
         " would take " + count_text(steps) + " steps to convert to baseline, more than " + limit.steps_said +
         " (--max-memory=" + std::to_string(megabytes_up((steps + kStepsPerMemoryByte - 1) / kStepsPerMemoryByte)) +
         " allows it)";
}

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  Transcoded::Outcome outcome = Transcoded::Outcome::refused;
  std::string reason;
  int exit_code = kExitData;
  int marker = 0;
  const Limit* limit = nullptr;
};

// The coefficients libjpeg is about to hold, from the frame as it read it:
// what it will allocate, whatever the walk over the headers made of them.
int64_t held_bytes(const jpeg_decompress_struct& source) {
  int64_t bytes = 0;
  for (int i = 0; i < source.num_components; ++i) {
    const jpeg_component_info& c = source.comp_info[i];
    const int64_t across = (c.width_in_blocks + c.h_samp_factor - 1) / c.h_samp_factor * c.h_samp_factor;
    const int64_t down = (c.height_in_blocks + c.v_samp_factor - 1) / c.v_samp_factor * c.v_samp_factor;
    bytes += across * down * static_cast<int64_t>(sizeof(JBLOCK));
  }
  return bytes;
}

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<Failure*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE) {
    failure->reason = "it is " + std::string(kind_of(failure->marker)) +
                      ", whose conversion to baseline would need more memory than " + failure->limit->memory_said;
    failure->exit_code = kExitKind;
  } else if (code == JERR_OUT_OF_MEMORY) {
    failure->reason = "it is " + std::string(kind_of(failure->marker)) +
                      ", and there is not enough memory to convert it to baseline";
    failure->exit_code = kExitKind;
  } else {
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    failure->reason = "it is " + std::string(kind_of(failure->marker)) + ", and its conversion to baseline failed: " + text;
  }
  std::longjmp(failure->jump, 1);
}

void quiet(j_common_ptr, int) {}

// Watches libjpeg at every row of blocks it reads or writes: the work of
// the scans it actually finds (where the headers' walk saw fewer), and the
// stop.
struct Watch {
  jpeg_progress_mgr manager;
  j_decompress_ptr source = nullptr;
  const std::atomic<bool>* stop = nullptr;
  int scan = 0;
  int64_t steps = 0;
};

int64_t steps_of_scan(const jpeg_decompress_struct& s) {
  const int64_t blocks =
      s.comps_in_scan == 1
          ? static_cast<int64_t>(s.cur_comp_info[0]->width_in_blocks) * s.cur_comp_info[0]->height_in_blocks
          : static_cast<int64_t>(s.MCUs_per_row) * s.MCU_rows_in_scan * s.blocks_in_MCU;
  const int band = s.progressive_mode && s.Ss <= s.Se ? s.Se - s.Ss + 1 : DCTSIZE2;
  return scan_steps(blocks, band, s.arith_code != FALSE);
}

void on_progress(j_common_ptr cinfo) {
  auto* watch = reinterpret_cast<Watch*>(cinfo->progress);
  auto* failure = reinterpret_cast<Failure*>(cinfo->err);
  if (watch->stop != nullptr && watch->stop->load()) {
    failure->outcome = Transcoded::Outcome::stopped;
    std::longjmp(failure->jump, 1);
  }
  const jpeg_decompress_struct& source = *watch->source;
  if (cinfo->is_decompressor && source.input_scan_number != watch->scan && source.comps_in_scan > 0) {
    watch->scan = source.input_scan_number;
    watch->steps += steps_of_scan(source);
    if (watch->steps > failure->limit->steps) {
      failure->reason = too_much_work(failure->marker, watch->scan, watch->steps, *failure->limit);
      failure->exit_code = kExitKind;
      std::longjmp(failure->jump, 1);
    }
  }
}

Transcoded refusal(std::string reason, int exit_code) {
  Transcoded out;
  out.outcome = Transcoded::Outcome::refused;
  out.reason = std::move(reason);
  out.exit_code = exit_code;
  return out;
}

}  // namespace

int64_t default_max_memory(size_t size) {
  const int64_t grown = static_cast<int64_t>(std::min<size_t>(size, kMemoryCeiling)) * kMemoryPerFileByte;
  return std::clamp(grown, kMemoryFloor, kMemoryCeiling);
}

int64_t max_memory_option(const char* value) {
  int64_t megabytes = 0;
  for (const char* c = value; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return 0;
    megabytes = megabytes * 10 + (*c - '0');
    if (megabytes > 1048576) return 0;
  }
  return megabytes * kMegabyte;
}

Conversion conversion_needed(const uint8_t* data, size_t size) {
  const ConversionCost cost = conversion_cost(data, size);
  if (cost.frame_read) return converted_marker(cost.frame_marker) ? Conversion::needed : Conversion::none;
  return cost.ran_out ? Conversion::unknown : Conversion::none;
}

Transcoded transcode(const uint8_t* data, size_t size, const TranscodeBounds& bounds, const std::atomic<bool>* stop) {
  Transcoded out;
  const ConversionCost cost = conversion_cost(data, size);
  // A 12-bit file ends as it always did: the viewer says so.
  if (!converted_marker(cost.frame_marker) || (cost.frame_read && cost.precision != 8)) return out;
  const int marker = cost.frame_marker;
  const Limit limit = limit_of(bounds, size);
  if (cost.width > kMaxSide || cost.height > kMaxSide)
    return refusal("it is " + std::string(kind_of(marker)) + " of " + size_text(cost.width, cost.height) +
                       ", larger than the viewer shows (at most " + std::to_string(kMaxSide) + " on a side)",
                   kExitKind);
  if (cost.coefficient_bytes > limit.memory)
    return refusal(too_much_memory(marker, cost.width, cost.height, cost.coefficient_bytes, limit), kExitKind);
  if (cost.steps > limit.steps) return refusal(too_much_work(marker, cost.scans, cost.steps, limit), kExitKind);

  jpeg_decompress_struct source{};
  jpeg_compress_struct target{};
  Failure failure{};
  failure.marker = marker;
  failure.limit = &limit;
  source.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = on_error;
  failure.manager.emit_message = quiet;  // warnings of corrupt data: the conversion goes on, as jpegtran does
  target.err = source.err;
  unsigned char* buffer = nullptr;
  unsigned long buffer_size = 0;
  Watch watch{};
  watch.source = &source;
  watch.stop = stop;
  watch.manager.progress_monitor = on_progress;
  volatile bool target_made = false;

  if (setjmp(failure.jump) != 0) {
    if (target_made) jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    std::free(buffer);
    if (failure.outcome == Transcoded::Outcome::stopped) {
      out.outcome = Transcoded::Outcome::stopped;
      return out;
    }
    return refusal(failure.reason, failure.exit_code);
  }
  jpeg_create_decompress(&source);
  // libjpeg's own bound on what it allocates, behind the one above: the
  // coefficients, the segments it keeps for the copy (at most the file) and
  // its tables and buffers.
  source.mem->max_memory_to_use = static_cast<long>(limit.memory + static_cast<int64_t>(size) + 16 * kMegabyte);
  source.progress = &watch.manager;
  jpeg_mem_src(&source, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&source, JPEG_COM, 0xFFFF);
  for (int m = 1; m < 16; ++m) jpeg_save_markers(&source, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(&source, TRUE);
  if (const int64_t held = held_bytes(source); held > limit.memory) {
    failure.reason = too_much_memory(marker, static_cast<int>(source.image_width), static_cast<int>(source.image_height),
                                     held, limit);
    failure.exit_code = kExitKind;
    std::longjmp(failure.jump, 1);  // NOLINT: libjpeg's way out
  }
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);

  jpeg_create_compress(&target);
  target_made = true;
  target.mem->max_memory_to_use = source.mem->max_memory_to_use;
  target.progress = &watch.manager;
  jpeg_copy_critical_parameters(&source, &target);
  target.arith_code = FALSE;
  target.optimize_coding = FALSE;  // the standard tables: one pass, no more memory
  jpeg_mem_dest(&target, &buffer, &buffer_size);
  jpeg_write_coefficients(&target, coefficients);
  for (jpeg_saved_marker_ptr m = source.marker_list; m != nullptr; m = m->next)
    jpeg_write_marker(&target, m->marker, m->data, m->data_length);
  jpeg_finish_compress(&target);
  jpeg_finish_decompress(&source);
  jpeg_destroy_compress(&target);
  jpeg_destroy_decompress(&source);
  out.bytes.assign(buffer, buffer + buffer_size);
  std::free(buffer);
  out.outcome = Transcoded::Outcome::converted;
  return out;
}

std::string refusal_line(const std::string& name, const Transcoded& refused) {
  return "cannot show " + name + ": " + refused.reason;
}

}  // namespace taviren::port
