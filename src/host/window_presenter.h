// The window of the port: the graphics screen live, on its own thread, its
// refresh being the frame tick that flips the pages. The SDL2 window itself
// is in the window's module (sdl_window.cpp), which the thread opens: a run
// without a window loads nothing of SDL.
#pragma once

#include <cstddef>
#include <string>

#include "taviren/viewer.h"

namespace taviren::host {

struct WindowOptions {
  bool blend = false;          // show the mean of the pages instead of the flicker
  bool square_pixels = false;  // instead of the monitor's 4:3 shape
  bool asked = false;          // --display=window: say why when none opens
  bool slideshow = false;      // f toggles fullscreen too
};

// Is a desktop display named for this process (DISPLAY or WAYLAND_DISPLAY)?
bool desktop_named();

// Sets the display observer and the window's key source. The presenter's
// thread, with the window's module, SDL's video and the window, starts when
// the picture display is set up (install_vsync_flip). Call once, before the
// run.
void start_window_presenter(const WindowOptions& options, Run& run);
// A slideshow's next run: the window shows its screen from now on, its
// caption gone. Call before the run starts.
void show_run_in_window(Run& run);
// The window's title names the run's file, once the run has formed its name
// and the window is open: "taviren: FILE", in a slideshow with the file's
// place in it ("taviren: FILE — 2/5").
void name_window(const Run& run);
// In a slideshow: the place of the file whose run is shown next (from 1),
// of count files. Call before that run is shown.
void place_next_in_show(size_t position, size_t count);
// A line of text over the screen, until the next run is shown.
void caption_window(const std::string& line);
// Whether a file was dropped on the window and not yet taken; its path, or
// "" when there is none.
bool dropped_file_waiting();
std::string take_dropped_file();
// The display observer of the window: the run tells it every change.
void window_display_changed(const DisplayModel& screen, DisplayChange change);
// Once the picture display was set up: waits until SDL's video was tried
// (a few seconds at most), and tells whether it shows a window. False
// before (nothing was tried), and where the module cannot be opened.
bool window_available();
// Has the presenter's thread been started (a window is open or opening)?
bool window_opening();
// Is a window shown right now? Never waits.
bool window_shown();
// F12 in the window: the screen as the eye sees it, saved as a PNG beside
// the picture (NAME-screen.png, or -1, -2 ... where that name is taken;
// never over a file), and where it went said on standard error. Called by
// the main flow wherever it asks for keys.
void save_screen_if_asked();
// Closes the window and ends the thread; the observer and key source go.
void stop_window_presenter();

}  // namespace taviren::host
