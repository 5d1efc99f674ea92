// The SDL2 window, in the window's module (see presenter_module.h). It runs
// on the presenter's thread, which owns every SDL call; the main flow only
// touches the atomics of the WindowLink, through the display observer and the
// key source in window_presenter.cpp, so that drawing never waits for the
// window.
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
#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <mutex>
#include <thread>

#include "host/presenter_module.h"
#include "host/screen_frames.h"

namespace taviren::host {
namespace {

using Clock = std::chrono::steady_clock;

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
  // The caption over the screen, drawn from link.caption at the height it
  // was drawn for.
  TTF_Font* font = nullptr;
  bool font_tried = false;
  int font_height = 0;
  std::string caption;
  SDL_Texture* caption_texture = nullptr;
  int caption_w = 0;
  int caption_h = 0;
  std::unique_ptr<ScreenFrames> frames = std::make_unique<ScreenFrames>();
  bool visible = false;
  std::chrono::nanoseconds period{16'666'667};

  ~Window() {
    if (caption_texture != nullptr) SDL_DestroyTexture(caption_texture);
    if (font != nullptr) TTF_CloseFont(font);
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

bool open_window(Window& win, const WindowLink& link) {
  int w = 0, h = 0;
  initial_size(link.square_pixels, w, h);
  // Hidden until the renderer is made: an OpenGL renderer makes SDL create
  // the window anew, and the desktop should see only the one that stays.
  win.window = SDL_CreateWindow(link.title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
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

// F11 and Alt+Enter, as on most desktops: fullscreen on the desktop's own
// mode, the screen in its shape with black borders. Not a key of the
// viewer's.
bool is_fullscreen_key(const SDL_Keysym& k) {
  return k.sym == SDLK_F11 || ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT) != 0);
}

void toggle_fullscreen(Window& win) {
  const bool full = (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(win.window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// The keys of an image viewer's slideshow; any other key is just a key.
ShowKey show_key(SDL_Keycode key) {
  switch (key) {
    case SDLK_SPACE: case SDLK_n: case SDLK_RETURN: case SDLK_KP_ENTER: case SDLK_RIGHT: case SDLK_PAGEDOWN:
      return ShowKey::next;
    case SDLK_p: case SDLK_BACKSPACE: case SDLK_LEFT: case SDLK_PAGEUP: return ShowKey::previous;
    case SDLK_ESCAPE: case SDLK_q: return ShowKey::quit;
    default: return ShowKey::other;
  }
}

void take_drop(WindowLink& link, const char* path) {
  const std::lock_guard<std::mutex> held(link.shown);
  std::snprintf(link.dropped_path, sizeof link.dropped_path, "%s", path);
  link.dropped.store(true);
}

// Step 1. Returns false once the window was closed.
bool handle_events(Window& win, WindowLink& link) {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      link.request_break();
      open = false;
    } else if (e.type == SDL_DROPFILE) {
      if (e.drop.file != nullptr) take_drop(link, e.drop.file);
      SDL_free(e.drop.file);
    } else if (e.type == SDL_KEYDOWN && e.key.repeat == 0 && !is_modifier(e.key.keysym.sym)) {
      const SDL_Keysym& k = e.key.keysym;
      if (k.sym == SDLK_c && (k.mod & KMOD_CTRL) != 0) link.request_break();
      else if (is_fullscreen_key(k) || (link.slideshow && k.sym == SDLK_f)) toggle_fullscreen(win);
      else if (k.sym == SDLK_F12) link.saves.fetch_add(1);  // the main flow writes it
      else link.keys.put(show_key(k.sym));
    }
  }
  return open;
}

// Step 2.
void refresh_frames(Window& win, WindowLink& link) {
  if (!link.dirty.exchange(false, std::memory_order_acq_rel)) return;
  win.visible = link.screen.graphics_visible.load(std::memory_order_relaxed);
  build_screen_frames(*link.display, link.screen, *win.frames);
  const ScreenPixels* sources[3] = {&win.frames->page[0], &win.frames->page[1], &win.frames->mean};
  for (int i = 0; i < 3; ++i) {
    if (link.blend != (i == 2)) continue;  // only what will be shown
    SDL_UpdateTexture(win.textures[i], nullptr, sources[i]->data(), kScreenWidth * 4);
  }
}

// A font for the caption: the desktop's usual sans-serif faces, where one is
// installed; without one the caption is only in the title.
TTF_Font* open_font(int height) {
  static const char* const kFaces[] = {
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/TTF/DejaVuSans.ttf",
      "/usr/share/fonts/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
      "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
  };
  for (const char* face : kFaces)
    if (TTF_Font* f = TTF_OpenFont(face, height)) return f;
  return nullptr;
}

// The caption's texture, made again when its text or the window's height
// changed.
void prepare_caption(Window& win, const WindowLink& link, int window_h) {
  const int height = window_h / 32 < 12 ? 12 : window_h / 32;
  if (link.caption == win.caption && height == win.font_height) return;
  win.caption = link.caption;
  if (win.caption_texture != nullptr) SDL_DestroyTexture(win.caption_texture);
  win.caption_texture = nullptr;
  if (win.caption.empty() || TTF_WasInit() == 0) return;
  if (win.font == nullptr || height != win.font_height) {
    if (win.font != nullptr) TTF_CloseFont(win.font);
    win.font = open_font(height);
    win.font_height = height;
  }
  if (win.font == nullptr) return;
  const SDL_Color white = {255, 255, 255, 255};
  SDL_Surface* text = TTF_RenderUTF8_Blended(win.font, win.caption.c_str(), white);
  if (text == nullptr) return;
  win.caption_texture = SDL_CreateTextureFromSurface(win.renderer, text);
  win.caption_w = text->w;
  win.caption_h = text->h;
  SDL_FreeSurface(text);
}

// The caption on a dark band across the foot of the screen's area.
void draw_caption(Window& win, const ScreenRect& r) {
  if (win.caption_texture == nullptr) return;
  const int pad = win.caption_h / 3;
  const SDL_Rect band = {r.x, r.y + r.h - win.caption_h - 2 * pad, r.w, win.caption_h + 2 * pad};
  SDL_SetRenderDrawBlendMode(win.renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 200);
  SDL_RenderFillRect(win.renderer, &band);
  const int w = win.caption_w < r.w - 2 * pad ? win.caption_w : r.w - 2 * pad;  // cut at the right edge
  const SDL_Rect src = {0, 0, w, win.caption_h};
  const SDL_Rect dst = {r.x + pad, band.y + pad, w, win.caption_h};
  SDL_RenderCopy(win.renderer, win.caption_texture, &src, &dst);
}

// Step 4 (step 3 is link.tick).
void present(Window& win, const WindowLink& link) {
  SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
  SDL_RenderClear(win.renderer);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(win.renderer, &w, &h);
  const ScreenRect r = fit_screen(w, h, link.square_pixels);
  if (win.visible) {
    const int page = link.display->displayed_page.load(std::memory_order_relaxed) & 1;
    const SDL_Rect dst = {r.x, r.y, r.w, r.h};
    SDL_RenderCopy(win.renderer, win.textures[link.blend ? 2 : page], nullptr, &dst);
  }
  prepare_caption(win, link, r.h);
  draw_caption(win, r);
  SDL_RenderPresent(win.renderer);
}

void show_window(Window& win, WindowLink& link) {
  Clock::time_point due = Clock::now() + win.period;
  while (!link.end.load()) {
    if (!handle_events(win, link)) return;  // closed: the break ends the run
    {
      const std::lock_guard<std::mutex> held(link.shown);
      if (link.retitle.exchange(false)) SDL_SetWindowTitle(win.window, link.title);
      refresh_frames(win, link);
      link.tick();
      present(win, link);
    }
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

// The tests drop a file on the window as a desktop would, through SDL's own
// event queue: TAVIREN_TEST_DROP names it, once per process.
void push_test_drop(Window& win) {
  static bool pushed = false;
  const char* path = std::getenv("TAVIREN_TEST_DROP");
  if (pushed || path == nullptr || *path == '\0') return;
  pushed = true;
  SDL_Event e = {};
  e.type = SDL_DROPFILE;
  e.drop.file = SDL_strdup(path);
  e.drop.windowID = SDL_GetWindowID(win.window);
  SDL_PushEvent(&e);
}

void run_window(WindowLink& link) {
  // SIGINT stays the viewer's (SDL would turn it into a quit event).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  // Without the font library only the caption is missing.
  const bool fonts = TTF_Init() == 0;
  std::string reason = ok ? "" : SDL_GetError();
  if (ok) {
    // Only a desktop: a console's framebuffer (kmsdrm) or the dummy driver
    // is no window.
    const char* driver = SDL_GetCurrentVideoDriver();
    ok = driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
    if (!ok) reason = std::string("no desktop display answers (the video driver would be ") +
                      (driver != nullptr ? driver : "none") + ")";
  }
  {
    Window win;
    if (ok) {
      ok = open_window(win, link);
      if (!ok) reason = SDL_GetError();
    }
    if (!ok && link.asked) std::fprintf(stderr, "taviren: cannot open a window: %s\n", reason.c_str());
    link.video.store(ok ? kWindowReady : kWindowFailed);
    if (ok) push_test_drop(win);
    if (ok) show_window(win, link);
  }
  if (fonts) TTF_Quit();
  SDL_Quit();
}

constexpr PresenterModule kModule = {kPresenterInterface, sizeof(WindowLink), sizeof(DisplayModel), run_window,
                                     nullptr};

}  // namespace
}  // namespace taviren::host

extern "C" const taviren::host::PresenterModule* taviren_presenter_module() { return &taviren::host::kModule; }
