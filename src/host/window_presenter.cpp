// The binary's side of the window: the display observer and the key source on
// the main flow, and the presenter's thread, which opens the window's module
// and runs the SDL2 window there (sdl_window.cpp). The main flow only touches
// the atomics of the WindowLink, so that drawing never waits for the window.
#include "host/window_presenter.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host_options.h"
#include "host/key_sources.h"
#include "host/presenter_module.h"
#include "host/presenter_modules.h"
#include "host/run_outputs.h"
#include "host/screen_frames.h"
#include "port/file_names.h"
#include "port/png_files.h"
#include "taviren/screen_pixels.h"
#include "port/signals.h"
#include "taviren/screen.h"

namespace taviren::host {
namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
  WindowLink link;
  // The thread is inside vsync_handler: restore_display waits for it to
  // leave, so that no page can be shown after the flip was stopped.
  std::atomic<int> in_tick{0};
  std::string title;  // the window's, under link.shown once the thread runs
  Run* run;           // the run whose screen is shown, under link.shown
  std::string place;  // its place in a slideshow (" — 2/5"), "" outside one
};

Shared* shared = nullptr;
// The place in the show of the run shown next, until it is shown.
std::string next_place;

// "taviren: FILE", and in a slideshow the file's place in it.
std::string title_of(const Run& run) { return std::string("taviren: ") + run.file_name() + shared->place; }
// Held by pointer: should Xlib end the process from the thread (the display
// went away), no destructor of a running thread aborts the exit.
std::thread* presenter_thread = nullptr;

void mark_dirty() { shared->link.dirty.store(true, std::memory_order_release); }

void start_thread();

}  // namespace

// The display observer, on the main thread for every change but page_shown,
// which vsync_handler also reports from the presenter's thread.
void window_display_changed(const DisplayModel& screen, DisplayChange change) {
  if (shared == nullptr) return;
  Shared& s = *shared;
  switch (change) {
    case DisplayChange::plane_bytes:
    case DisplayChange::cleared:
      mark_dirty();
      break;
    case DisplayChange::palette:
    case DisplayChange::scroll:
    case DisplayChange::visibility:
      copy_screen_state(screen, s.link.screen);
      mark_dirty();
      break;
    case DisplayChange::page_shown:
      break;  // the thread reads displayed_page itself
    case DisplayChange::flip_installed:
      // The picture display is set up: time to open the window.
      copy_screen_state(screen, s.link.screen);
      mark_dirty();
      if (presenter_thread == nullptr) start_thread();
      else name_window(*s.run);  // a slideshow's next picture
      break;
    case DisplayChange::flip_stopped:
      // flip_installed is already false (a sequentially consistent store);
      // a tick that still saw it true is in progress until in_tick is 0.
      while (s.in_tick.load() != 0) std::this_thread::yield();
      break;
  }
}

namespace {

bool key_waiting(void*) { return shared->link.keys.waiting(); }
ShowKey take_key(void*) { return shared->link.keys.take(); }

const KeySource window_keys = {nullptr, key_waiting, take_key};

// The frame tick, from the presenter's thread.
void tick() {
  shared->in_tick.store(1);
  shared->run->frame_tick();
  shared->in_tick.store(0);
}

void run_thread() {
  WindowLink& link = shared->link;
  std::string error;
  const PresenterModule* module = open_presenter_module(kWindowModuleFile, error);
  if (module == nullptr || module->run_window == nullptr) {
    if (link.asked) std::fprintf(stderr, "taviren: cannot open a window: %s\n", error.c_str());
    link.video.store(kWindowFailed);
    return;
  }
  module->run_window(link);
}

// Started when the picture display is set up, not before: the window's
// module, SDL and the graphics driver load many libraries, and mapping them
// while the run starts up holds up the main flow's own first touches of its
// memory; once the picture is being drawn, the decoder works in memory it
// already has.
void start_thread() {
  shared->title = title_of(*shared->run);
  shared->link.title = shared->title.c_str();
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

void start_window_presenter(const WindowOptions& options, Run& run) {
  shared = new Shared;
  shared->run = &run;
  shared->place = next_place;
  WindowLink& link = shared->link;
  link.blend = options.blend;
  link.square_pixels = options.square_pixels;
  link.asked = options.asked;
  link.slideshow = options.slideshow;
  link.title = "taviren";
  link.display = &run.screen();
  link.tick = tick;
  link.request_break = port::request_break;
  copy_screen_state(run.screen(), link.screen);
  set_extra_key_source(&window_keys);
}

void show_run_in_window(Run& run) {
  if (shared == nullptr) return;
  WindowLink& link = shared->link;
  const std::lock_guard<std::mutex> held(link.shown);
  shared->run = &run;
  shared->place = next_place;
  link.display = &run.screen();
  link.caption[0] = '\0';
  copy_screen_state(run.screen(), link.screen);
  mark_dirty();
}

void place_next_in_show(size_t position, size_t count) {
  next_place = " — " + std::to_string(position) + "/" + std::to_string(count);
}

void name_window(const Run& run) {
  if (shared == nullptr || presenter_thread == nullptr || *run.file_name() == '\0') return;
  WindowLink& link = shared->link;
  const std::lock_guard<std::mutex> held(link.shown);
  std::string title = title_of(run);
  if (title == shared->title) return;
  shared->title = std::move(title);
  link.title = shared->title.c_str();
  link.retitle.store(true);
}

void caption_window(const std::string& line) {
  if (shared == nullptr) return;
  WindowLink& link = shared->link;
  {
    const std::lock_guard<std::mutex> held(link.shown);
    std::snprintf(link.caption, sizeof link.caption, "%s", line.c_str());
    mark_dirty();
  }
  // A show whose first file fails before any picture opens the window for
  // the line, over the blank screen.
  if (presenter_thread == nullptr) start_thread();
}

bool dropped_file_waiting() { return shared != nullptr && shared->link.dropped.load(); }

std::string take_dropped_file() {
  if (shared == nullptr || !shared->link.dropped.load()) return "";
  WindowLink& link = shared->link;
  const std::lock_guard<std::mutex> held(link.shown);
  link.dropped.store(false);
  return link.dropped_path;
}

bool window_available() {
  if (shared == nullptr || presenter_thread == nullptr) return false;
  // A display that does not answer (a forwarded one whose link is gone) can
  // keep SDL waiting for minutes: after a few seconds it counts as none.
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  while (shared->link.video.load() == kWindowTrying && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return shared->link.video.load() == kWindowReady;
}

bool window_opening() { return presenter_thread != nullptr; }

void save_screen_if_asked() {
  if (shared == nullptr || shared->link.saves.exchange(0) == 0) return;
  const std::string stem = port::name_stem(shared->run->file_name());
  std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
  perceived_screen(shared->run->screen(), rgb.data());
  std::string reason;
  for (int n = 0; n < 1000; ++n) {
    std::string name = stem;
    name += "-screen";
    if (n > 0) {
      name += '-';
      name += std::to_string(n);
    }
    name += ".png";
    if (port::write_png(name, kScreenWidth, kScreenHeight, 3, rgb.data(), reason, false)) {
      std::fprintf(stderr, "taviren: saved the screen as %s\n", name.c_str());
      return;
    }
    if (reason != std::strerror(EEXIST)) break;  // only a taken name makes it try the next
  }
  std::fprintf(stderr, "taviren: cannot save the screen beside %s: %s\n", shared->run->file_name(), reason.c_str());
}

bool window_shown() {
  return shared != nullptr && presenter_thread != nullptr && shared->link.video.load() == kWindowReady;
}

void stop_window_presenter() {
  if (shared == nullptr) return;
  if (presenter_thread != nullptr) {
    shared->link.end.store(true);
    presenter_thread->join();
    delete presenter_thread;
    presenter_thread = nullptr;
  }
  set_extra_key_source(nullptr);
  delete shared;
  shared = nullptr;
}

}  // namespace taviren::host
