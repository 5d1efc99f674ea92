// Decoding speed of the viewer's pipeline (the table parsers, decode_mcu with
// its inverse DCT, and the converters, MCU row by MCU row into the strip
// planes) beside libjpeg-turbo decoding the same file in the same binary
// (integer DCT, no fancy upsampling, RGB out). Each case reports both in
// megapixels per second, and libjpeg-turbo's speed over ours as the ratio;
// on a shared machine the ratio is the figure to compare.
//
// The pictures are made in memory at set-up with libjpeg-turbo: 4000x3000,
// sampled 2x2 at quality 90, and 1x1 at quality 95.
//
// The whole-pass cases run the viewer's displaying pass in this process
// (decode_pass with a settled palette, as -p0 gives: headers, decoding,
// conversion and the dithered colour output onto both pages) on a 640x400
// and a 4000x3000 picture, beside the decoder and converters alone on the
// same file; the difference is reported as its share of the pass and against
// the decode. On the screen-sized picture it is the time of the output (and
// the per-picture set-up); on the wide one the pass transforms and converts
// only the MCUs of the shown columns, so it can be faster than the decode.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <vector>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include "common/end_run.h"
#include "driver/decode_pass.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/decode/block_decoder.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/marker_walk.h"
#include "scan/sample_conversion.h"
#include "scan/strip_buffer.h"
#include "support/stage_run.h"

namespace {

// The benchmark program's run state, whose stages it times.
taviren::test::OwnRun own;
taviren::RunState& run = own.run;

using namespace taviren;

struct Case {
  int h_sampling;  // of the luminance; chrominance 1x1
  int v_sampling;
  int quality;
  int width = 4000;
  int height = 3000;
};

// Photograph-like content: smooth gradients with fine texture, so that most
// blocks carry AC coefficients.
void picture_row(int y, std::vector<uint8_t>& row, int width) {
  for (int x = 0; x < width; ++x) {
    const uint32_t noise = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
    const int grain = static_cast<int>((noise >> 13) & 15) - 8;
    const double sx = x / 190.0, sy = y / 140.0;
    row[static_cast<size_t>(3 * x + 0)] = static_cast<uint8_t>(std::lround(128 + 80 * std::sin(sx + sy) + grain));
    row[static_cast<size_t>(3 * x + 1)] = static_cast<uint8_t>(std::lround(120 + 70 * std::cos(sx * 1.7 - sy) + grain));
    row[static_cast<size_t>(3 * x + 2)] = static_cast<uint8_t>(std::lround(110 + 60 * std::sin(sy * 2.3) + grain));
  }
}

std::vector<uint8_t> make_picture(const Case& c) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(c.width);
  cinfo.image_height = static_cast<JDIMENSION>(c.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, c.quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = c.h_sampling;
  cinfo.comp_info[0].v_samp_factor = c.v_sampling;
  cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  cinfo.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(3 * c.width));
  while (cinfo.next_scanline < cinfo.image_height) {
    picture_row(static_cast<int>(cinfo.next_scanline), row, c.width);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

const std::vector<uint8_t>& picture(const Case& c) {
  static std::map<long, std::vector<uint8_t>> made;
  const long key = ((static_cast<long>(c.width) * 100000 + c.height) * 100 + c.h_sampling * 10 + c.v_sampling) * 1000 +
                   c.quality;
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, make_picture(c)).first;
  return it->second;
}

// The file as the viewer reads it: through a file descriptor.
int memory_file(const std::vector<uint8_t>& bytes) {
  const int fd = memfd_create("decode_bench", 0);
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot make the in-memory file");
  return fd;
}

// The viewer's own walk to the entropy-coded data: SOI, then the table
// segments through next_marker. The frame and scan fields are set here for
// the known picture instead of by parse_sof / parse_sos, which would hand the
// scan to a displaying driver.
void open_scan(int fd, const Case& c) {
  driver::init_settings(run);
  run.settings.detail_level = 0;
  lseek(fd, 0, SEEK_SET);
  run.entropy.input.handle = fd;
  run.entropy.input.bytes_left = 0;
  decode::next_byte(run.entropy.input, run.entropy.end);  // FF
  decode::next_byte(run.entropy.input, run.entropy.end);  // D8
  uint16_t marker = 0;
  if (!jpeg::next_marker(run.header_run, marker).ok() || marker != 0xC0) throw std::runtime_error("no SOF0");
  if (!jpeg::skip_segment(run.header_run).ok()) throw std::runtime_error("no SOF0");
  DecoderState& d = run.entropy.decoder;
  d.image_width = static_cast<int16_t>(c.width);
  d.image_height = static_cast<int16_t>(c.height);
  d.component_count = 3;
  d.components[0] = {1, static_cast<int16_t>(c.h_sampling), static_cast<int16_t>(c.v_sampling), 0, 0};
  d.components[1] = {2, 1, 1, 1, 0};
  d.components[2] = {3, 1, 1, 1, 0};
  d.max_h_sampling = static_cast<int16_t>(c.h_sampling);
  d.max_v_sampling = static_cast<int16_t>(c.v_sampling);
  if (!jpeg::next_marker(run.header_run, marker).ok() || marker != 0xDA) throw std::runtime_error("no SOS");
  if (!jpeg::skip_segment(run.header_run).ok()) throw std::runtime_error("no SOS");
  d.scan_components[0] = {1, 0, 0, 0};
  d.scan_components[1] = {2, 1, 1, 1};
  d.scan_components[2] = {3, 1, 1, 2};
}

void decode_with_taviren(int fd, const Case& c) {
  open_scan(fd, c);
  for (int p = 0; p < 3; ++p)
    if (!scan::allocate_plane(run.scan_run, p)) throw std::runtime_error("no memory");
  void (*convert)(scan::ScanRun&, int32_t) = c.h_sampling == 2 && c.v_sampling == 2 ? run.kernels.convert.convert_mcu_h2v2
                             : c.h_sampling == 1 && c.v_sampling == 1 ? run.kernels.convert.convert_mcu_h1v1
                                                                      : scan::convert_mcu;
  const int mcu_width = 8 * c.h_sampling, mcu_height = 8 * c.v_sampling;
  for (int y = 0; y < c.height; y += mcu_height) {
    for (int x = 0; x < c.width; x += mcu_width) {
      decode::decode_mcu(run.entropy);
      convert(run.scan_run, x);
    }
    benchmark::DoNotOptimize(run.strip.planes[0].get());
    benchmark::ClobberMemory();
  }
  scan::release_planes(run.scan_run);
}

void decode_with_libjpeg(const std::vector<uint8_t>& bytes) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  d.dct_method = JDCT_ISLOW;
  d.do_fancy_upsampling = FALSE;
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  // One MCU row at a time, like the viewer's strip.
  std::vector<uint8_t> strip(static_cast<size_t>(d.output_width) * 3 * 16);
  JSAMPROW rows[16];
  for (int i = 0; i < 16; ++i) rows[i] = strip.data() + static_cast<size_t>(i) * d.output_width * 3;
  while (d.output_scanline < d.output_height) {
    jpeg_read_scanlines(&d, rows, 16);
    benchmark::DoNotOptimize(strip.data());
    benchmark::ClobberMemory();
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

double seconds_of(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both decoders in every iteration, alternating, so that a change of load on
// the machine reaches both alike.
void BM_DecodeSideBySide(benchmark::State& state, Case c) {
  const std::vector<uint8_t>& bytes = picture(c);
  const int fd = memory_file(bytes);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    const double a = seconds_of([&] { decode_with_taviren(fd, c); });
    const double b = seconds_of([&] { decode_with_libjpeg(bytes); });
    ours += a;
    theirs += b;
    state.SetIterationTime(a + b);
  }
  close(fd);
  const double megapixels = static_cast<double>(c.width) * c.height / 1e6 * static_cast<double>(state.iterations());
  state.counters["taviren_MP/s"] = megapixels / ours;
  state.counters["libjpeg_MP/s"] = megapixels / theirs;
  state.counters["ratio"] = ours / theirs;  // how many times libjpeg-turbo's time
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// The displaying pass of the viewer, as `taviren -p0` runs it after the
// palette file was read: a palette of 16 colours is settled, so the one scan
// goes straight to the interleaved driver and the colour output. Its
// messages (the picture size) go to /dev/null.
void whole_pass(int fd) {
  driver::init_settings(run);
  run.settings.detail_level = 0;
  for (int i = 0; i < 16; ++i)
    run.pair_display.palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(17 * (i & 3) * 5), static_cast<uint8_t>(17 * (i >> 2) * 5),
                                         static_cast<uint8_t>(17 * ((i * 7) % 16))};
  run.entropy.decoder.palette_known = -1;
  lseek(fd, 0, SEEK_SET);
  run.entropy.input.handle = fd;
  run.entropy.input.bytes_left = 0;
  fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  Status pass = driver::decode_pass(run);
  if (!pass.ok() && pass.failure().exit_code != kExitNormal) throw std::runtime_error("the pass failed");
  fflush(stdout);
  dup2(saved, 1);
  close(saved);
  close(null);
}

void BM_WholePass(benchmark::State& state, Case c) {
  const std::vector<uint8_t>& bytes = picture(c);
  const int fd = memory_file(bytes);
  double decode = 0, pass = 0;
  for (auto _ : state) {
    const double a = seconds_of([&] { decode_with_taviren(fd, c); });
    const double b = seconds_of([&] { whole_pass(fd); });
    decode += a;
    pass += b;
    state.SetIterationTime(a + b);
  }
  close(fd);
  const double megapixels = static_cast<double>(c.width) * c.height / 1e6 * static_cast<double>(state.iterations());
  state.counters["decode_MP/s"] = megapixels / decode;
  state.counters["pass_MP/s"] = megapixels / pass;
  state.counters["output_share"] = (pass - decode) / pass;      // of the whole pass
  state.counters["output_vs_decode"] = (pass - decode) / decode;  // below 1: output cheaper than decoding
}

BENCHMARK_CAPTURE(BM_DecodeSideBySide, sampling_2x2_q90, Case{2, 2, 90})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_DecodeSideBySide, sampling_1x1_q95, Case{1, 1, 95})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

BENCHMARK_CAPTURE(BM_WholePass, pass_640x400_2x2_q90, Case{2, 2, 90, 640, 400})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_WholePass, pass_4000x3000_2x2_q90, Case{2, 2, 90})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

}  // namespace

BENCHMARK_MAIN();
