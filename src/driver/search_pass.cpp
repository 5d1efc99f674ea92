#include "driver/search_pass.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "common/console.h"
#include "common/messages.h"
#include "display/fitted_screen.h"
#include "display/pair_codes.h"
#include "driver/decode_pass.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "palette/optimize_palette.h"
#include "palette/palette_search.h"

namespace taviren::driver {
namespace {

Colours colours_of(const Palette& p) {
  Colours c{};
  for (size_t i = 0; i < 16; ++i) c[i] = {p[i].red, p[i].green, p[i].blue};
  return c;
}

// The six routines' palettes from the prescan's histogram, with the options
// as given and nothing printed: the chosen routine's lines are the run's own.
std::array<Palette, 6> routine_palettes(RunState& run) {
  std::array<Palette, 6> out{};
  Observer quiet;
  Console console{&quiet, run.console.charset, run.console.language, false, {}, {}, {}};
  const auto candidates = std::make_unique<CandidateList>();
  for (size_t k = 0; k < 6; ++k) {
    Settings settings = run.given_settings;
    settings.palette_source = static_cast<int16_t>(k + 1);
    settings.detail_level = 0;
    settings.chroma_weight = 1;
    // The sizes and the black of the run's own optimiser (a fitted run's
    // are the screen's).
    const palette::Optimizer run_optimizer = optimizer_of(run);
    const palette::Optimizer o{run.histogram, run_optimizer.image_width, run_optimizer.image_height, settings,
                               *candidates,   out[k],                    console,                    run_optimizer.keeps_black};
    palette::optimize_palette(o);
  }
  return out;
}

// The picture's part of a fitted screen, the frame left out.
display::RgbPicture fitted_picture(const display::FittedScreen& screen) {
  display::RgbPicture p;
  p.width = screen.width;
  p.height = screen.height;
  const size_t row = 3 * static_cast<size_t>(screen.width);
  p.rgb.resize(row * static_cast<size_t>(screen.height));
  for (int32_t y = 0; y < screen.height; ++y)
    std::copy_n(screen.rgb.data() + (static_cast<size_t>(screen.top + y) * kScreenWidth + static_cast<size_t>(screen.left)) * 3,
                row, p.rgb.data() + row * static_cast<size_t>(y));
  return p;
}

// The picture read again, every strip kept by the pair display.
Status read_for_search(RunState& run) {
  TAVIREN_TRY(open_jpeg_file(run));
  prepare_second_pass(run);
  ++run.passes;
  run.search_reading = true;
  TAVIREN_TRY(decode_pass(run));
  run.search_reading = false;
  close_jpeg_file(run);
  return {};
}

}  // namespace

Status search_pass(RunState& run) {
  console::put(run.console, msg::search_start);
  RunSearch& report = run.search_report;
  const auto started = std::chrono::steady_clock::now();
  if (run.searched_palette) {
    run.pair_display.palette = *run.searched_palette;
    report.reused = true;
    report.found.palette = colours_of(run.pair_display.palette);
  } else {
    // A fitted run's prescan kept the screen as shown: the search judges
    // the picture in it. Any other run reads the picture once more.
    const display::FittedScreen& screen = run.pair_display.fitted_screen;
    const bool fitted = !screen.rgb.empty();
    if (fitted) run.pair_display.kept.picture = fitted_picture(screen);
    else TAVIREN_TRY(read_for_search(run));
    const std::array<Palette, 6> routines = routine_palettes(run);
    const Settings& s = run.given_settings;
    const palette::SearchResult found = palette::search_palette(
        {run.pair_display.kept.picture, routines, s.palette_source,
         display::PairCodeRule{s.flicker_limit, s.error_limit, s.reduction_algorithm != 0}, run.kernels.display,
         run.threads, nullptr});
    run.pair_display.kept = display::KeptPicture{};
    run.pair_display.palette = found.palette;
    PaletteSearch& f = report.found;
    f.palette = colours_of(found.palette);
    f.seen = {found.seen.psnr, found.seen.flicker};
    for (size_t k = 0; k < 6; ++k) f.routines[k] = {found.routines[k].psnr, found.routines[k].flicker};
    f.best_routine = found.best_routine;
    f.evaluations = found.evaluations;
  }
  report.searched = true;
  report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // A Ctrl-C during the search is honoured as soon as it is done.
  return honour_break(run.console);
}

void tell_nothing_searched(RunState& run) {
  const Settings& given = run.given_settings;
  const char* why = nullptr;
  if (given.output_mode == 1) why = "-m1 shows the picture in grey";
  else if (given.output_mode == 8) why = "-m8 shows the picture in grey";
  else if (run.entropy.decoder.component_count == 1) why = "the picture is grey";
  else if (run.settings.output_mode == 1) why = "the file's palette hint asks for grey";
  else if (given.palette_source == 0) why = "-p0 takes the palette from the .rgb file (or the file's palette hint)";
  else if (run.entropy.decoder.palette_known != 0) why = "the file's palette hint gives the palette";
  if (why != nullptr) run.console.observer->explain(std::string("--search changes nothing here: ") + why);
}

}  // namespace taviren::driver
