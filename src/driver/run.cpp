// taviren::Run: one run of the viewer on a state of its own.
#include <string>
#include <utility>
#include <vector>

#include "common/end_run.h"
#include "display/display_model.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

// The run's observer of the screen, for the display model's hook.
void tell_display(void* context, DisplayChange change, int a, int b) {
  // The context is the RunState whose address the constructor puts in display_observer, so the
  // cast must name that same type.
  const auto& run = *static_cast<const RunState*>(context);
  run.console.observer->display_changed(run.display, change, a, b);
}

// Options already parsed, as the arguments that give them: the run then
// checks them and names a refused one as the command line would.
std::vector<std::string> arguments_of(const Options& o) {
  // The values go in unchecked, and every option is listed, so each of these defaults from
  // init_settings is overwritten. A letter must be one that setting_of knows, or parse_arguments
  // refuses the argument.
  const std::pair<char, int16_t> values[] = {
      {'m', o.output_mode},      {'o', o.left_offset},   {'c', o.clear_mode},  {'p', o.palette_source},
      {'s', o.reduction_algorithm}, {'e', o.error_limit}, {'w', o.flicker_limit}, {'v', o.cutoff_rate},
      {'j', o.region_selection}, {'f', o.output_file},   {'i', o.detail_level},
  };
  std::vector<std::string> out;
  // The sign stays part of the number: a left_offset of -8 becomes "-o-8", and scan_decimal takes
  // the second '-' as the sign.
  for (const auto& [letter, value] : values) out.push_back(std::string{'-', letter} + std::to_string(value));
  return out;
}

}  // namespace

void Observer::message(std::string_view) {}
bool Observer::key_waiting() { return false; }
void Observer::wait_key() {}
void Observer::bell() {}
bool Observer::take_break() { return false; }
void Observer::display_changed(const DisplayModel&, DisplayChange, int, int) {}
bool Observer::wants_strips() { return false; }
void Observer::strip_converted(const StripView&) {}
// False means not written, so with this default a run with -f1 ends through fail in
// write_rgb_palette.
bool Observer::write_file(const std::string&, std::string_view) { return false; }
void Observer::explain(std::string_view) {}

Run::Run(RunRequest request, Observer& observer) : state_(std::make_unique<RunState>()) {
  RunState& run = *state_;
  // Only the address is kept, so the observer must outlive this Run.
  run.console.observer = &observer;
  run.console.charset = request.charset;
  run.console.escape_file_text = request.escape_file_text;
  run.input_bytes = request.input;
  run.threads = request.threads < 1 ? 1 : request.threads;
  run.fit_request = {request.fit == Fit::grow     ? display::FitMode::grow
                     : request.fit == Fit::shrink ? display::FitMode::shrink
                                                  : display::FitMode::none,
                     request.apply_orientation};
  // With parsed options the name travels apart in given_name, so a name such as "-m1.jpg" is never
  // read as an option. Without them the name must be among the arguments, and request.file_name is
  // ignored.
  if (request.options) {
    run.arguments = arguments_of(*request.options);
    run.given_name = std::move(request.file_name);
  } else {
    run.arguments = std::move(request.arguments);
  }
  // The hook points at the heap record and lives inside it, so both addresses hold as long as
  // state_ owns that record.
  run.display_observer = {state_.get(), tell_display};
  if (request.screen_watched) run.display.observer = &run.display_observer;
  // Asked once, here: an observer that changes its answer later is not heard.
  run.strip_observer = observer.wants_strips() ? &observer : nullptr;
}

Run::~Run() = default;

int Run::run() {
  RunState& run = *state_;
  // The pointers lead into the strings of run.arguments, which must not change while viewer_main
  // runs. The parser starts at index 1, so the first entry only fills the program's place. The
  // closing null is not counted: "-m0" and "a.jpg" make four entries and an argc of 3.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("taviren"));
  for (std::string& a : run.arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  try {
    // Normal ends and the usage text return their code here; fail leaves by throwing RunEnded,
    // which becomes a return value below. Other exceptions pass on to the caller.
    return driver::viewer_main(run, static_cast<int>(argv.size()) - 1, argv.data());
  } catch (const RunEnded& ended) {
    return ended.exit_code;
  }
}

const DisplayModel& Run::screen() const { return state_->display; }
const char* Run::file_name() const { return state_->file_name.data(); }
bool Run::picture_set_up() const { return state_->display.picture_set_up; }
int Run::passes() const { return state_->passes; }

std::array<std::array<uint8_t, 3>, 16> Run::palette() const {
  std::array<std::array<uint8_t, 3>, 16> out{};
  for (size_t i = 0; i < 16; ++i) out[i] = {state_->palette[i].red, state_->palette[i].green, state_->palette[i].blue};
  return out;
}
void Run::frame_tick() { display::vsync_handler(state_->screen_run); }

void Run::print_banner(Observer& observer, Charset charset) {
  // A console made just for this call, so the banner needs neither a Run nor its large state.
  Console console{&observer, charset, false, {}, {}, {}};
  driver::print_banner(console);
}

void Run::print_usage(Observer& observer, Charset charset) {
  Console console{&observer, charset, false, {}, {}, {}};
  driver::print_usage(console);
}

}  // namespace taviren
