// What the binary and the presenters' modules share. The window (SDL2) and
// the terminal view (libchafa) are built as two loadable modules, opened with
// dlopen only when a run uses them: the libraries they bring (X11, Wayland,
// sound, GLib and more, some sixty) cost a run without them nothing.
//
// Each module has one C entry, taviren_presenter_module, which returns its
// table. The binary looks for a module beside itself (the build tree), then
// in its installed place relative to itself (../lib/taviren/ from bin/); never
// where the environment says. A module of another build is refused by its
// interface number and the sizes of what is shared.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "host/screen_frames.h"
#include "host/show_keys.h"
#include "taviren/screen.h"

namespace taviren::host {

// Raised whenever anything below changes shape or meaning.
inline constexpr uint32_t kPresenterInterface = 3;

inline constexpr const char* kWindowModuleFile = "taviren-window.so";
inline constexpr const char* kTerminalModuleFile = "taviren-terminal.so";
inline constexpr const char* kPresenterModuleEntry = "taviren_presenter_module";

// The window's state of opening, in WindowLink::video.
enum WindowVideo : int { kWindowTrying = 0, kWindowReady = 1, kWindowFailed = -1 };

// Keys pressed in the window and not yet taken: written by the window's
// thread only, read by the main flow only.
struct KeyRing {
  std::array<std::atomic<ShowKey>, 64> keys{};
  std::atomic<uint32_t> written{0};
  std::atomic<uint32_t> taken{0};

  void put(ShowKey k) {
    const uint32_t w = written.load(std::memory_order_relaxed);
    if (w - taken.load(std::memory_order_acquire) >= keys.size()) return;  // full: a key too many is lost
    keys[w % keys.size()].store(k, std::memory_order_relaxed);
    written.store(w + 1, std::memory_order_release);
  }
  bool waiting() const { return written.load(std::memory_order_acquire) != taken.load(std::memory_order_relaxed); }
  ShowKey take() {
    const uint32_t t = taken.load(std::memory_order_relaxed);
    if (written.load(std::memory_order_acquire) == t) return ShowKey::none;
    const ShowKey k = keys[t % keys.size()].load(std::memory_order_relaxed);
    taken.store(t + 1, std::memory_order_release);
    return k;
  }
};

// What the window's thread (in the module) shares with the main flow (in the
// binary). The binary owns it; the fixed part is written before the thread
// starts. The thread touches the model only through video memory (with
// std::atomic_ref, see display_model.h) and displayed_page.
struct WindowLink {
  // Fixed for the window's life.
  bool blend;          // show the mean of the pages instead of the flicker
  bool square_pixels;  // instead of the monitor's 4:3 shape
  bool asked;          // --display=window: say why when none opens
  bool slideshow;      // f toggles fullscreen too
  void (*request_break)();  // closing the window, Ctrl-C in it
  // The run shown, which a slideshow changes from file to file: the thread
  // holds `shown` while it reads them (one refresh at a time), the main flow
  // while it changes them.
  std::mutex shown;
  const char* title;
  const DisplayModel* display;
  void (*tick)();           // the frame tick (vsync_handler), once a refresh
  std::atomic<bool> retitle{false};  // title changed: the thread sets it on the window
  // A line of text over the screen (a slideshow file that failed), "" for
  // none; under `shown`.
  char caption[512] = {};
  // Shared with the main flow.
  std::atomic<bool> end{false};  // the run is over: close the window
  std::atomic<int> video{kWindowTrying};
  // Set (release) by the main flow after every change of the model, taken
  // (acquire) by the thread before it copies: a change made after the copy
  // started sets it again, so the last state is always shown.
  std::atomic<bool> dirty{true};
  ScreenState screen;
  KeyRing keys;               // keys pressed in the window, not yet taken
  std::atomic<int> saves{0};  // F12 presses: save what the window shows
  // A file dropped on the window, not yet taken: the path under `shown`.
  std::atomic<bool> dropped{false};
  char dropped_path[4096] = {};
};

struct PresenterModule {
  uint32_t interface;          // kPresenterInterface
  uint32_t window_link_size;   // sizeof(WindowLink)
  uint32_t display_model_size;  // sizeof(DisplayModel)
  // The window module: opens the window and shows the screen on the calling
  // thread (the presenter's) until link.end or until the window is closed;
  // sets link.video once it knows whether a window shows. Null in the
  // terminal module.
  void (*run_window)(WindowLink& link);
  // The terminal module: draws 640 x 400 RGB pixels (the perceived screen)
  // on standard output. Null in the window module.
  void (*show_terminal_view)(const uint8_t* rgb);
};

}  // namespace taviren::host

extern "C" {
using TavirenPresenterEntry = const taviren::host::PresenterModule* (*)();
// Defined by each module.
__attribute__((visibility("default"))) const taviren::host::PresenterModule* taviren_presenter_module();
}
