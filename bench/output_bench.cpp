// The strip output routines alone, fast path beside the plain one in the
// same run: a whole 640x400 screen of photograph-like strips (16 rows each,
// as 2x2 sampling gives) reduced and drawn onto both pages, in the colour,
// half-size colour, monochrome and half-size monochrome modes, and the
// colour mode once more on a grey palette. `fast_MP/s` and `plain_MP/s` count
// drawn screen pixels; `speedup` is the plain path's time over the fast one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/color_output.h"
#include "display/grey_output.h"
#include "display/picture_setup.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "support/stage_run.h"

namespace {

// The benchmark program's run state, whose stages it times.
taviren::test::OwnRun own;
taviren::RunState& run = own.run;

using namespace taviren;

struct OutputCase {
  int16_t mode;        // 0 colour, 2 half size (colour or grey), 1 monochrome
  void (*output)(display::PairDisplay&, const display::StripInput&, int32_t);
  bool grey_palette = false;  // a colour picture on the 16 greys: large errors, often past -e
};

// A picture twice the screen's size in both directions, so that the half
// size also fills the screen; strips of 16 rows.
constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kStripRows = 16;

struct Strips {
  std::vector<std::vector<uint8_t>> rows[3];
};

void fill_strip(Strips& s, int y0, int width) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < kStripRows; ++r)
      for (int x = 0; x < width; ++x) {
        const uint32_t noise = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y0 + r) * 40503u);
        const int grain = static_cast<int>((noise >> 13) & 15) - 8;
        const double v = 120 + 80 * std::sin(x / (60.0 + 30 * c) + (y0 + r) / 45.0) + grain;
        s.rows[c][static_cast<size_t>(r)][static_cast<size_t>(x)] = static_cast<uint8_t>(std::lround(v < 0 ? 0 : v > 255 ? 255 : v));
      }
}

// The run's picture and its strip rows, as a scan driver hands them over.
display::StripInput strip_of_run() {
  return display::StripInput{run.entropy.decoder.image_width, run.entropy.decoder.image_height, run.entropy.decoder.max_v_sampling, 0,
                             &run.strip.row_pointers};
}

void start(const OutputCase& c, int width, int height) {
  driver::init_settings(run);
  run.settings.detail_level = 0;
  run.settings.output_mode = c.mode;
  run.entropy.decoder.image_width = static_cast<int16_t>(width);
  run.entropy.decoder.image_height = static_cast<int16_t>(height);
  run.entropy.decoder.max_v_sampling = 2;
  run.entropy.decoder.max_h_sampling = 2;
  for (int i = 0; i < 16; ++i)
    run.pair_display.palette[static_cast<size_t>(i)] =
        c.grey_palette ? Rgb8{static_cast<uint8_t>(17 * i), static_cast<uint8_t>(17 * i), static_cast<uint8_t>(17 * i)}
                       : Rgb8{static_cast<uint8_t>(17 * (i & 3) * 5), static_cast<uint8_t>(17 * (i >> 2) * 5),
                              static_cast<uint8_t>(17 * ((i * 7) % 16))};
  display::setup_picture_display(run.pair_display, strip_of_run());
}

void BM_StripOutput(benchmark::State& state, OutputCase c) {
  const int width = c.mode == 2 ? kWidth : kWidth / 2;
  const int height = c.mode == 2 ? kHeight : kHeight / 2;
  std::vector<Strips> strips(static_cast<size_t>(height / kStripRows));
  for (size_t k = 0; k < strips.size(); ++k) {
    for (auto& plane : strips[k].rows) plane.assign(kStripRows, std::vector<uint8_t>(static_cast<size_t>(width)));
    fill_strip(strips[k], static_cast<int>(k) * kStripRows, width);
  }
  const auto screen = [&](KernelLevel level) {
    const test::KernelsFor kernels(run, level);
    start(c, width, height);
    const auto begin = std::chrono::steady_clock::now();
    for (size_t k = 0; k < strips.size(); ++k) {
      for (size_t p = 0; p < 3; ++p)
        for (size_t r = 0; r < kStripRows; ++r) run.strip.row_pointers[p][r] = strips[k].rows[p][r].data();
      c.output(run.pair_display, strip_of_run(), static_cast<int32_t>(k) * kStripRows);
    }
    benchmark::DoNotOptimize(run.pair_display.display.planes[0][0].data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  };
  double fast = 0, plain = 0;
  for (auto _ : state) {
    const double a = screen(best_kernel_level());
    const double b = screen(KernelLevel::plain);
    fast += a;
    plain += b;
    state.SetIterationTime(a + b);
  }
  for (auto& pointers : run.strip.row_pointers) pointers.fill(nullptr);
  const double megapixels = 640.0 * 400.0 / 1e6 * static_cast<double>(state.iterations());
  state.counters["fast_MP/s"] = megapixels / fast;
  state.counters["plain_MP/s"] = megapixels / plain;
  state.counters["speedup"] = plain / fast;
}

BENCHMARK_CAPTURE(BM_StripOutput, color_640x400, OutputCase{0, display::output_strip_color})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// What -p0 with a grey .rgb file does to a colour picture (bench/whole-run).
BENCHMARK_CAPTURE(BM_StripOutput, color_640x400_grey_palette, OutputCase{0, display::output_strip_color, true})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StripOutput, color_half_1280x800, OutputCase{2, display::output_strip_color_half})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StripOutput, mono_640x400, OutputCase{1, display::output_strip_mono})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A greyscale picture at half size (mode 2 of a one-component picture).
BENCHMARK_CAPTURE(BM_StripOutput, mono_half_1280x800, OutputCase{2, display::output_strip_mono_half})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
