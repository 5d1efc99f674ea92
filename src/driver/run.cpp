// taviren::Run: one run of the viewer on a state of its own.
#include <string>
#include <utility>
#include <vector>

#include "common/end_run.h"
#include "display/display_model.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "taviren/search.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

// The run's observer of the screen, for the display model's hook.
void tell_display(void* context, DisplayChange change, int a, int b) {
  // The context is the RunState that the constructor of Run stored beside this function in
  // display_observer.
  const auto& run = *static_cast<const RunState*>(context);
  run.console.observer->display_changed(run.pair_display.display, change, a, b);
}

}  // namespace

// Takes exactly "ja" or "en", in lower case; for another name `language` keeps its value, so a
// caller can set a default first.
bool language_named(std::string_view name, Language& language) {
  if (name != "ja" && name != "en") return false;
  language = name == "ja" ? Language::ja : Language::en;
  return true;
}

// An empty name counts as a known one and means the best kernels. An unknown name returns false
// and leaves `kernels` as it was.
bool kernels_named(std::string_view name, Kernels& kernels) {
  const std::pair<std::string_view, Kernels> names[] = {
      {"", Kernels::best}, {"plain", Kernels::plain}, {"sse2", Kernels::sse2}, {"avx2", Kernels::avx2}};
  for (const auto& [n, k] : names)
    if (n == name) {
      kernels = k;
      return true;
    }
  return false;
}

// The defaults make a plain Observer a silent one that never breaks a run, as search_for_run uses
// it. Since write_file answers false, a run that is to write its .rgb file fails unless the
// observer overrides it.
void Observer::message(std::string_view) {}
bool Observer::key_waiting() { return false; }
void Observer::wait_key() {}
void Observer::bell() {}
bool Observer::take_break() { return false; }
void Observer::display_changed(const DisplayModel&, DisplayChange, int, int) {}
bool Observer::wants_strips() { return false; }
void Observer::strip_converted(const StripView&) {}
bool Observer::write_file(const std::string&, std::string_view) { return false; }
void Observer::explain(std::string_view) {}

// Copies or moves the request into the run state; nothing is opened or decoded before run(). The
// observer is kept by address, so it must outlive the run.
Run::Run(RunRequest request, Observer& observer) : state_(std::make_unique<RunState>()) {
  RunState& run = *state_;
  run.console.observer = &observer;
  run.console.charset = request.charset;
  run.console.language = request.language;
  run.console.escape_file_text = request.escape_file_text;
  run.input_bytes = request.input;
  run.rgb_bytes = request.rgb_input;
  // Zero and negative counts become 1.
  run.threads = request.threads < 1 ? 1 : request.threads;
  // For `best` the table already in the run state is left alone; a named level above what the
  // processor has is lowered by kernel_table.
  if (request.kernels != Kernels::best) run.kernels = kernel_table(request.kernels);
  run.pair_display.fit_request = {request.fit == Fit::grow     ? display::FitMode::grow
                     : request.fit == Fit::shrink ? display::FitMode::shrink
                                                  : display::FitMode::none,
                     request.apply_orientation};
  // Either the ready options with their file name are passed on, or the argument list, never both:
  // a request with options has its arguments ignored.
  if (request.options) {
    run.given_options = request.options;
    run.given_name = std::move(request.file_name);
  } else {
    run.arguments = std::move(request.arguments);
  }
  run.search = request.search;
  if (request.searched_palette) {
    Palette p{};
    for (size_t i = 0; i < 16; ++i) p[i] = Rgb8{(*request.searched_palette)[i][0], (*request.searched_palette)[i][1], (*request.searched_palette)[i][2]};
    run.searched_palette = p;
  }
  // Both the context and the hook itself live in the heap-allocated state, so the addresses hold
  // for as long as the display model that uses them.
  run.display_observer = {state_.get(), tell_display};
  if (request.screen_watched) run.pair_display.display.observer = &run.display_observer;
  // wants_strips() is asked once, here; an observer that changes its answer later has no effect on
  // this run.
  run.strip_observer = observer.wants_strips() ? &observer : nullptr;
}

Run::~Run() = default;

// Failures do not come out as exceptions from viewer_main's own handling: it has told them to the
// observer by the time it returns their exit code.
int Run::run() {
  RunState& run = *state_;
  return driver::viewer_main(run);
}

// A reference into the run state, as is that of search(), and file_name() is a pointer into it:
// they are valid only while this Run lives.
const DisplayModel& Run::screen() const { return state_->pair_display.display; }
const char* Run::file_name() const { return state_->file_name.data(); }
bool Run::picture_set_up() const { return state_->pair_display.display.picture_set_up; }
int Run::passes() const { return state_->passes; }
Run::Frame Run::frame() const {
  const DecoderState& d = state_->entropy.decoder;
  return Frame{d.image_width, d.image_height, d.component_count};
}

OutputMode Run::output_mode() const { return static_cast<OutputMode>(state_->settings.output_mode); }

std::array<std::array<uint8_t, 3>, 16> Run::palette() const {
  std::array<std::array<uint8_t, 3>, 16> out{};
  for (size_t i = 0; i < 16; ++i) out[i] = {state_->pair_display.palette[i].red, state_->pair_display.palette[i].green, state_->pair_display.palette[i].blue};
  return out;
}
const RunSearch& Run::search() const { return state_->search_report; }

// Runs the viewer with a silent observer up to the end of the search and takes the palette from
// its report. False, with `palette` untouched, when nothing was searched, for instance because the
// file could not be opened or the picture needed no prescan.
bool search_for_run(RunRequest request, Colours& palette) {
  Observer quiet;
  request.search = true;
  request.screen_watched = false;
  Run run(std::move(request), quiet);
  // Has to be set before run(): it makes the sequence return right after the search pass, before
  // the picture is opened again for the displaying pass.
  run.state_->search_only = true;
  run.run();
  if (!run.search().searched) return false;
  palette = run.search().found.palette;
  return true;
}

void Run::frame_tick() { display::vsync_handler(state_->pair_display); }

// Needs no Run: a console built on the spot around the observer is enough, and it lasts only for
// this call. print_usage works the same way.
void Run::print_banner(Observer& observer, Charset charset, Language language) {
  Console console{&observer, charset, language, false, {}, {}, {}};
  driver::print_banner(console);
}

void Run::print_usage(Observer& observer, Charset charset, Language language) {
  Console console{&observer, charset, language, false, {}, {}, {}};
  driver::print_usage(console);
}

}  // namespace taviren
