// The choice of presenter.
#include "host/presenter.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "host/console.h"
#include "host/crop_hint.h"
#include "host/host_observer.h"
#include "host/presenter_modules.h"
#include "host/run_outputs.h"
#include "host/window_presenter.h"
#include "taviren/screen_pixels.h"
#include "port/signals.h"

namespace taviren::host {
namespace {

enum class Presenter { none, window, terminal };

Presenter chosen = Presenter::none;
bool terminal_asked = false;  // --display=terminal: say why when there is no view
bool window_asked = false;    // --display=window: say why when there is none
bool view_current = false;    // the terminal view shows the present picture

bool stdout_is_terminal() { return isatty(STDOUT_FILENO) != 0; }

Presenter without_window() { return stdout_is_terminal() ? Presenter::terminal : Presenter::none; }

// Whether the window really opens is known only once its thread has tried,
// after the picture display was set up. It matters only where the terminal
// view could stand in for a window that failed: only then is it waited for.
Presenter settled() {
  if (chosen == Presenter::window && stdout_is_terminal() && !window_available()) chosen = without_window();
  return chosen;
}

// The run being shown.
const Run* shown_run = nullptr;

bool picture_on_screen() {
  return shown_run != nullptr && shown_run->picture_set_up() && shown_run->screen().graphics_visible;
}

// The terminal view, from its module, opened the first time it is needed.
void show_terminal_view() {
  static bool tried = false;
  static const PresenterModule* module = nullptr;
  if (!tried) {
    tried = true;
    std::string error;
    module = open_presenter_module(kTerminalModuleFile, error);
    if (module != nullptr && module->show_terminal_view == nullptr) {
      module = nullptr;
      error = std::string(kTerminalModuleFile) + " has no terminal view";
    }
    if (module == nullptr && terminal_asked)
      std::fprintf(stderr, "taviren: cannot show the picture in the terminal: %s\n", error.c_str());
  }
  if (module == nullptr) return;
  std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
  perceived_screen(shown_run->screen(), rgb.data());
  // A stop in the middle of the picture's sequence would leave the terminal
  // in its graphics mode while the shell is back.
  const port::SuspendHeld held;
  module->show_terminal_view(rgb.data());
}

// A picture larger than the screen shows only in part. The user is told
// why when the picture is in front of them (a window, the terminal view),
// once a picture, also when a slideshow comes back to it; a run that
// nothing shows (a script's) is told nothing.
bool fit_asked = false;  // --fit shows every picture whole
std::set<std::string> told_larger;

void tell_if_larger(Presenter presenter) {
  if (fit_asked || presenter == Presenter::none) return;
  if (presenter == Presenter::window && !window_available()) return;
  const std::string name = shown_run->file_name();
  if (told_larger.count(name) != 0) return;
  const Run::Frame frame = shown_run->frame();
  const std::string line = crop_hint(name, frame.width, frame.height, shown_run->output_mode());
  if (line.empty()) return;
  told_larger.insert(name);
  flush_messages();  // after the viewer's lines so far, where both reach one terminal
  explain_on_stderr(line);
}

}  // namespace

void begin_presenting(const HostOptions& options, Run& run) {
  shown_run = &run;
  fit_asked = options.fit != FitChoice::none;
  terminal_asked = options.display == DisplayChoice::terminal;
  window_asked = options.display == DisplayChoice::window;
  switch (options.display) {
    case DisplayChoice::none:
      chosen = Presenter::none;
      return;
    case DisplayChoice::terminal:
      chosen = Presenter::terminal;
      return;
    case DisplayChoice::window:
    case DisplayChoice::automatic:
      if (!desktop_named()) {
        if (options.display == DisplayChoice::window)
          std::fputs("taviren: no window without a desktop display (DISPLAY or WAYLAND_DISPLAY)\n", stderr);
        chosen = without_window();
        return;
      }
      start_window_presenter(
          {options.blend, options.square_pixels, options.display == DisplayChoice::window, options.slideshow}, run);
      chosen = Presenter::window;
      return;
  }
}

void present_next_run(Run& run) {
  shown_run = &run;
  view_current = false;
  show_run_in_window(run);
}

bool window_may_open(const HostOptions& options) {
  return (options.display == DisplayChoice::window || options.display == DisplayChoice::automatic) && desktop_named();
}

void before_key_wait() {
  if (!picture_on_screen()) return;
  const Presenter presenter = settled();
  tell_if_larger(presenter);
  if (view_current || presenter != Presenter::terminal) return;
  if (key_waiting()) return;  // the wait will not block
  show_terminal_view();
  view_current = true;
}

void end_presenting() {
  if (view_current || !picture_on_screen() || settled() != Presenter::terminal) return;
  tell_if_larger(Presenter::terminal);
  show_terminal_view();
}

void leave_presenting(int exit_code) {
  // A window asked for that did not open says so, even when the run ended
  // before it was needed: the attempt is waited for (a few seconds at most).
  if (window_asked && window_opening()) static_cast<void>(window_available());
  if (window_opening()) std::_Exit(exit_code);
  stop_window_presenter();
  shown_run = nullptr;
}

}  // namespace taviren::host
