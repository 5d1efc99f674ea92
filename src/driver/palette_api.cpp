// taviren/palette.h: the prescan on a run state of its own, and the
// optimiser on a histogram the caller gives, each with an observer that
// keeps what they print.
#include "taviren/palette.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/console.h"
#include "common/messages.h"
#include "driver/prescan_pass.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "palette/optimize_palette.h"

namespace taviren {
namespace {

static_assert(std::is_same_v<ColorHistogram, std::array<uint32_t, 4096>>, "the public histogram is the prescan's");

// Messages and English lines kept; no keys, no Ctrl-C.
class Kept final : public Observer {
 public:
  void message(std::string_view bytes) override { messages.append(bytes); }
  void explain(std::string_view line) override { explanation.append(line).append("\n"); }
  std::string messages;
  std::string explanation;
};

}  // namespace

PrescanResult prescan_histogram(const uint8_t* jpeg, size_t size, const ReadOptions& options) {
  PrescanResult result;
  Kept kept;
  const auto state = std::make_unique<RunState>();
  RunState& run = *state;
  driver::init_settings(run);
  run.console.observer = &kept;
  run.console.charset = options.charset;
  run.console.language = options.language;
  run.threads = options.threads < 1 ? 1 : options.threads;
  // A colour run whose palette the prescan is to choose.
  run.settings.detail_level = 0;
  // The name only goes into the English lines; one longer than a run takes
  // is cut there.
  driver::complete_file_name(run, options.file_name.substr(0, kMaxArgumentName));
  run.entropy.input.memory = jpeg != nullptr ? jpeg : reinterpret_cast<const uint8_t*>("");
  run.entropy.input.memory_size = jpeg != nullptr ? static_cast<int64_t>(size) : 0;
  run.entropy.input.memory_at = 0;
  run.passes = 1;
  bool counted = false;
  const Status s = driver::prescan_pass(run, counted);
  if (!s.ok()) result.exit_code = static_cast<ExitCode>(driver::end_with_failure(run, s.failure()));
  result.counted = counted && s.ok();
  if (result.counted) result.histogram = run.histogram;
  result.width = run.entropy.decoder.image_width;
  result.height = run.entropy.decoder.image_height;
  result.messages = std::move(kept.messages);
  result.explanation = std::move(kept.explanation);
  return result;
}

PaletteChoice optimize_palette(const ColorHistogram& histogram, int width, int height, const Options& options,
                               Charset charset, Language language) {
  PaletteChoice choice;
  choice.refused_option = refused_option(options);
  if (choice.refused_option.empty() && options.palette_source < 1)
    choice.refused_option = "-p" + std::to_string(options.palette_source);
  // The frame header's sizes are signed 16-bit and positive.
  const bool sized = width >= 1 && width <= 32767 && height >= 1 && height <= 32767;
  if (!choice.refused_option.empty() || !sized) return choice;

  Kept kept;
  Console console{&kept, charset, language, false, {}, {}, {}};
  Settings settings{};
  driver::apply_options(settings, options);
  if (settings.detail_level < 0) settings.detail_level = 1;  // as a run reads -i
  settings.chroma_weight = 1;
  const auto candidates = std::make_unique<CandidateList>();
  Palette palette{};
  const palette::Optimizer optimizer{histogram, width, height, settings, *candidates, palette, console, false};
  if (palette::optimize_palette(optimizer)) {
    choice.outcome = PaletteOutcome::chosen;
    for (size_t i = 0; i < 16; ++i) choice.colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  } else {
    choice.outcome = PaletteOutcome::too_many_colours;
    console::put(console, msg::too_many_colors);
  }
  choice.messages = std::move(kept.messages);
  return choice;
}

}  // namespace taviren
