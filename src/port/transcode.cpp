// The conversion with libjpeg-turbo: read the coefficients, write them
// again as a sequential Huffman file.
#include "port/transcode.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace taviren::port {
namespace {

// The frame marker of the file: the first SOFn after SOI, found by walking
// the segments' lengths; 0 when there is none before the data ends.
int frame_marker(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return 0;
  size_t at = 2;
  while (at + 4 <= size) {
    if (data[at] != 0xFF) return 0;
    const int marker = data[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
    if (marker == 0xD9 || marker == 0xDA) return 0;
    at += 2 + ((static_cast<size_t>(data[at + 2]) << 8) | data[at + 3]);
  }
  return 0;
}

bool needs_conversion(int marker) {
  // Progressive Huffman, sequential and progressive arithmetic: DCT frames
  // whose coefficients a baseline file can hold. Lossless and hierarchical
  // frames cannot be converted; the viewer refuses them as before.
  return marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}

struct Failure {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  std::string reason;
  int exit_code = 3;
  const TranscodeBounds* bounds = nullptr;
};

[[noreturn]] void on_error(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<Failure*>(cinfo->err);
  const int code = cinfo->err->msg_code;
  if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY) {
    failure->reason = "its coefficients would need more than " + std::to_string(failure->bounds->max_memory >> 20) +
                      " MB of memory";
    failure->exit_code = 4;
  } else {
    char text[JMSG_LENGTH_MAX];
    cinfo->err->format_message(cinfo, text);
    failure->reason = text;
  }
  std::longjmp(failure->jump, 1);
}

void quiet(j_common_ptr, int) {}

// Counts the scans as they come: a file of thousands of tiny scans would
// take hours.
struct ScanLimit {
  jpeg_progress_mgr manager;
  j_decompress_ptr source;
};

void on_progress(j_common_ptr cinfo) {
  auto* limit = reinterpret_cast<ScanLimit*>(cinfo->progress);
  auto* failure = reinterpret_cast<Failure*>(cinfo->err);
  if (limit->source->input_scan_number > failure->bounds->max_scans) {
    failure->reason = "more than " + std::to_string(failure->bounds->max_scans) + " scans, more than any encoder writes";
    std::longjmp(failure->jump, 1);
  }
}

}  // namespace

Transcoded transcode(const uint8_t* data, size_t size, const TranscodeBounds& bounds) {
  Transcoded out;
  const int marker = frame_marker(data, size);
  if (!needs_conversion(marker)) return out;

  jpeg_decompress_struct source{};
  jpeg_compress_struct target{};
  Failure failure{};
  failure.bounds = &bounds;
  source.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = on_error;
  failure.manager.emit_message = quiet;  // warnings of corrupt data: the conversion goes on, as jpegtran does
  target.err = source.err;
  unsigned char* buffer = nullptr;
  unsigned long buffer_size = 0;
  ScanLimit limit{};
  volatile bool target_made = false;

  if (setjmp(failure.jump) != 0) {
    if (target_made) jpeg_destroy_compress(&target);
    jpeg_destroy_decompress(&source);
    std::free(buffer);
    out.outcome = Transcoded::Outcome::refused;
    out.reason = failure.reason;
    out.exit_code = failure.exit_code;
    return out;
  }
  jpeg_create_decompress(&source);
  // The coefficients of every block are held at once: a limit, so that a
  // frame that claims a huge picture is refused instead of filling memory.
  source.mem->max_memory_to_use = static_cast<long>(bounds.max_memory);
  limit.manager.progress_monitor = on_progress;
  limit.source = &source;
  source.progress = &limit.manager;
  jpeg_mem_src(&source, data, static_cast<unsigned long>(size));
  jpeg_save_markers(&source, JPEG_COM, 0xFFFF);
  for (int m = 1; m < 16; ++m) jpeg_save_markers(&source, JPEG_APP0 + m, 0xFFFF);
  jpeg_read_header(&source, TRUE);
  if (source.data_precision != 8) {
    // A 12-bit file ends as it always did: the viewer says so.
    jpeg_destroy_decompress(&source);
    return out;
  }
  if (source.image_width > static_cast<JDIMENSION>(kMaxSide) || source.image_height > static_cast<JDIMENSION>(kMaxSide)) {
    failure.reason = "a picture of " + std::to_string(source.image_width) + " x " + std::to_string(source.image_height) +
                     " pixels, larger than the viewer can show";
    failure.exit_code = 4;
    std::longjmp(failure.jump, 1);  // NOLINT: libjpeg's way out
  }
  jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&source);

  jpeg_create_compress(&target);
  target_made = true;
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

}  // namespace taviren::port
