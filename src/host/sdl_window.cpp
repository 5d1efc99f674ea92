// The SDL2 window. The presenter's thread owns every SDL call; the main flow
// only touches atomics, through the display observer and the key source, so
// that drawing never waits for the window.
//
// The thread, once the window is open, loops once per refresh of the monitor:
//   1. events: keys queue as console keys, Ctrl-C or closing is a break;
//   2. when the model changed since the last copy, build the frames again
//      from video memory and upload them (never more than once a refresh);
//   3. the frame tick: vsync_handler, once the flip is installed, so that
//      each page is shown on every other refresh;
//   4. the page shown (or the mean, with --blend), scaled to fit, presented
//      in step with the monitor. Where presenting does not wait for the
//      monitor (no vsync, as under Xvfb), a timer at the display's refresh
//      rate paces the loop instead.
#include "host/window_presenter.h"

#include <SDL.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "display/display_model.h"
#include "driver/program_state.h"
#include "host/key_sources.h"
#include "host/screen_frames.h"

namespace taviren::host {
namespace {

using Clock = std::chrono::steady_clock;

enum Video : int { kTrying = 0, kReady = 1, kFailed = -1 };

struct Shared {
  WindowOptions options;
  std::atomic<bool> end{false};  // the run is over: close the window
  std::atomic<int> video{kTrying};
  // Set (release) by the main flow after every change of the model, taken
  // (acquire) by the thread before it copies: a change made after the copy
  // started sets it again, so the last state is always shown.
  std::atomic<bool> dirty{true};
  ScreenState screen;
  // The thread is inside vsync_handler: restore_display waits for it to
  // leave, so that no page can be shown after the flip was stopped.
  std::atomic<int> in_tick{0};
  std::atomic<int> keys{0};  // keys pressed in the window, not yet taken
  std::string title;         // written before the thread starts
};

Shared* shared = nullptr;
// Held by pointer: should Xlib end the process from the thread (the display
// went away), no destructor of a running thread aborts the exit.
std::thread* presenter_thread = nullptr;

void mark_dirty() { shared->dirty.store(true, std::memory_order_release); }

void start_thread();

// The display observer, on the main thread for every change but page_shown,
// which vsync_handler also reports from the presenter's thread.
void on_change(void*, DisplayChange change, int, int) {
  Shared& s = *shared;
  switch (change) {
    case DisplayChange::plane_bytes:
    case DisplayChange::cleared:
      mark_dirty();
      break;
    case DisplayChange::palette:
    case DisplayChange::scroll:
    case DisplayChange::visibility:
      copy_screen_state(s.screen);
      mark_dirty();
      break;
    case DisplayChange::page_shown:
      break;  // the thread reads displayed_page itself
    case DisplayChange::flip_installed:
      // The picture display is set up: time to open the window.
      copy_screen_state(s.screen);
      mark_dirty();
      if (presenter_thread == nullptr) start_thread();
      break;
    case DisplayChange::flip_stopped:
      // flip_installed is already false (a sequentially consistent store);
      // a tick that still saw it true is in progress until in_tick is 0.
      while (s.in_tick.load() != 0) std::this_thread::yield();
      break;
  }
}

const DisplayObserver observer = {nullptr, on_change};

bool key_waiting(void*) { return shared->keys.load() > 0; }
bool take_key(void*) {
  int k = shared->keys.load();
  while (k > 0)
    if (shared->keys.compare_exchange_weak(k, k - 1)) return true;
  return false;
}

const KeySource window_keys = {nullptr, key_waiting, take_key};

bool is_modifier(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
    case SDLK_LGUI: case SDLK_RGUI: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
    case SDLK_MODE:
      return true;
    default:
      return false;
  }
}

struct Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* textures[3] = {};  // page 0, page 1, mean
  std::unique_ptr<ScreenFrames> frames = std::make_unique<ScreenFrames>();
  bool visible = false;
  std::chrono::nanoseconds period{16'666'667};

  ~Window() {
    for (SDL_Texture* t : textures)
      if (t != nullptr) SDL_DestroyTexture(t);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
  }
};

// The largest whole multiple of the screen's shape that leaves a margin on
// the desktop; at least once.
void initial_size(bool square_pixels, int& w, int& h) {
  const int base_w = 640, base_h = square_pixels ? 400 : 480;
  SDL_Rect usable = {0, 0, 0, 0};
  int scale = 1;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    while (base_w * (scale + 1) * 20 <= usable.w * 19 && base_h * (scale + 1) * 20 <= usable.h * 19) ++scale;
  w = base_w * scale;
  h = base_h * scale;
}

bool open_window(Window& win, const Shared& s) {
  int w = 0, h = 0;
  initial_size(s.options.square_pixels, w, h);
  // Hidden until the renderer is made: an OpenGL renderer makes SDL create
  // the window anew, and the desktop should see only the one that stays.
  win.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (win.window == nullptr) return false;
  win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (win.renderer == nullptr) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (win.renderer == nullptr) win.renderer = SDL_CreateRenderer(win.window, -1, 0);
  if (win.renderer == nullptr) return false;
  for (SDL_Texture*& t : win.textures) {
    t = SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                          kScreenHeight);
    if (t == nullptr) return false;
  }
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(win.window);
  int rate = 60;
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate >= 24 &&
      mode.refresh_rate <= 500)
    rate = mode.refresh_rate;
  win.period = std::chrono::nanoseconds(1'000'000'000 / rate);
  SDL_StopTextInput();
  SDL_ShowWindow(win.window);
  return true;
}

// Step 1. Returns false once the window was closed.
bool handle_events(Shared& s) {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      display::request_break();
      open = false;
    } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && !is_modifier(e.key.keysym.sym)) {
      if (e.key.keysym.sym == SDLK_c && (e.key.keysym.mod & KMOD_CTRL) != 0) display::request_break();
      else s.keys.fetch_add(1);
    }
  }
  return open;
}

// Step 2.
void refresh_frames(Window& win, Shared& s) {
  if (!s.dirty.exchange(false, std::memory_order_acq_rel)) return;
  win.visible = s.screen.graphics_visible.load(std::memory_order_relaxed);
  build_screen_frames(s.screen, *win.frames);
  const ScreenPixels* sources[3] = {&win.frames->page[0], &win.frames->page[1], &win.frames->mean};
  for (int i = 0; i < 3; ++i) {
    if (s.options.blend != (i == 2)) continue;  // only what will be shown
    SDL_UpdateTexture(win.textures[i], nullptr, sources[i]->data(), kScreenWidth * 4);
  }
}

// Step 3.
void tick(Shared& s) {
  s.in_tick.store(1);
  display::vsync_handler();
  s.in_tick.store(0);
}

// Step 4.
void present(Window& win, const Shared& s) {
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win.renderer);
  if (win.visible) {
    const int page = g.display.displayed_page.load(std::memory_order_relaxed) & 1;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(win.renderer, &w, &h);
    const ScreenRect r = fit_screen(w, h, s.options.square_pixels);
    const SDL_Rect dst = {r.x, r.y, r.w, r.h};
    SDL_RenderCopy(win.renderer, win.textures[s.options.blend ? 2 : page], nullptr, &dst);
  }
  SDL_RenderPresent(win.renderer);
}

void show_window(Window& win, Shared& s) {
  Clock::time_point due = Clock::now() + win.period;
  while (!s.end.load()) {
    if (!handle_events(s)) return;  // closed: the break ends the run
    refresh_frames(win, s);
    tick(s);
    present(win, s);
    // Presenting with vsync returns at the monitor's refresh, about one
    // period after the last; far earlier means nothing waited, so sleep.
    Clock::time_point now = Clock::now();
    if (now < due - win.period / 2) {
      std::this_thread::sleep_until(due);
      now = due;
    }
    due = now + win.period;
  }
}

void run_thread() {
  Shared& s = *shared;
  // SIGINT stays the viewer's (SDL would turn it into a quit event).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  if (ok) {
    // Only a desktop: a console's framebuffer (kmsdrm) or the dummy driver
    // is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    ok = driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
  }
  {
    Window win;
    ok = ok && open_window(win, s);
    if (!ok && s.options.asked) std::fprintf(stderr, "taviren: cannot open a window: %s\n", SDL_GetError());
    s.video.store(ok ? kReady : kFailed);
    if (ok) show_window(win, s);
  }
  SDL_Quit();
}

// Started when the picture display is set up, not before: SDL and the
// graphics driver load many libraries, and mapping them while the run starts
// up holds up the main flow's own first touches of its memory; once the
// picture is being drawn, the decoder works in memory it already has.
void start_thread() {
  shared->title = std::string("taviren: ") + g.file_name.data();
  // The thread takes no signals: SIGINT and the others reach the main flow.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  presenter_thread = new std::thread(run_thread);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

bool desktop_named() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

void start_window_presenter(const WindowOptions& options) {
  shared = new Shared;
  shared->options = options;
  copy_screen_state(shared->screen);
  g.display.observer = &observer;
  set_extra_key_source(&window_keys);
}

bool window_available() {
  if (shared == nullptr || presenter_thread == nullptr) return false;
  // A display that does not answer (a forwarded one whose link is gone) can
  // keep SDL waiting for minutes: after a few seconds it counts as none.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (shared->video.load() == kTrying && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return shared->video.load() == kReady;
}

bool window_opening() { return presenter_thread != nullptr; }

void stop_window_presenter() {
  if (shared == nullptr) return;
  if (presenter_thread != nullptr) {
    shared->end.store(true);
    presenter_thread->join();
    delete presenter_thread;
    presenter_thread = nullptr;
  }
  g.display.observer = nullptr;
  set_extra_key_source(nullptr);
  delete shared;
  shared = nullptr;
}

}  // namespace taviren::host
