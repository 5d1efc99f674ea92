// The PC-9801 graphics screen as a model: two pages of four planes of 32000
// bytes, the 16-entry analog palette, displayed and drawing page, the GDC
// display start, text and graphics visibility, and the frame tick that flips
// the pages. Every operation of the graphics interface acts on this model; an
// optional observer (a presenter of the port) is told what changed.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace taviren {

inline constexpr int kPlaneBytes = 32000;  // 400 lines of 80 bytes
inline constexpr int kScreenWidth = 640;
inline constexpr int kScreenHeight = 400;

// What changed, for an observer. Each value names the model fields it covers.
enum class DisplayChange {
  plane_bytes,     // write_plane_bytes: argument a = page, b = offset
  cleared,         // clear_graphics_pages
  palette,         // set_palette_entry: a = index
  scroll,          // gdc_scroll: a = n
  visibility,      // graphics_on/off, text_on/off
  page_shown,      // show_page: a = page
  flip_installed,  // install_vsync_flip
  flip_stopped,    // restore_display
};

struct DisplayObserver {
  void* context;
  void (*changed)(void* context, DisplayChange change, int a, int b);
};

struct DisplayModel {
  // planes[page][plane][offset]; plane 0 gives palette bit 0 (blue plane),
  // 1 bit 1 (red), 2 bit 2 (green), 3 bit 3 (intensity). Pixel (x, y) is bit
  // 7 - x % 8 of byte y * 80 + x / 8. While an observer is set the
  // operations store these bytes atomically (relaxed), so a presenter's
  // thread may read them through std::atomic_ref while the main flow draws;
  // without one (no presenter thread then) a clear or a run of bytes is
  // stored with plain stores.
  std::array<std::array<std::array<uint8_t, kPlaneBytes>, 4>, 2> planes;
  // Hardware palette: 4-bit red, green, blue per entry.
  std::array<std::array<uint8_t, 3>, 16> palette;
  std::atomic<int> displayed_page;
  int drawing_page;
  // Video line shown at the top of the screen: (n + 1) mod 400 after
  // gdc_scroll(n), 0 before any scroll.
  int display_start;
  bool graphics_visible;
  bool graphics_mode_16;  // 640x400 16-colour analog mode selected
  bool text_visible;
  bool charger_on;
  std::atomic<uint16_t> vsync_count;
  std::atomic<bool> flip_installed;
  bool vector_saved;    // saved_vsync_vector != 0
  bool picture_set_up;  // the picture display was set up (for the port's files)
  const DisplayObserver* observer;
};

namespace display {

void set_palette_entry(int16_t index, int16_t r, int16_t g, int16_t b);
void clear_graphics_pages();
void graphics_on();
void graphics_off();
void text_on();
void text_off();
void select_drawing_page(int16_t page);
void show_page(int16_t page);
void write_plane_bytes(int16_t offset, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
// The port's bulk form of write_plane_bytes for a fast output: `count`
// consecutive bytes of each plane of `page`, planes[k][i] at offset + i,
// stored as count calls on that page would store them. It tells no
// observer: a caller uses it only when there is none (g.display.observer),
// and the drawing page stays as it was.
void write_plane_runs(int16_t page, int16_t offset, int32_t count, const std::array<const uint8_t*, 4>& planes);
void gdc_scroll(int16_t n);
void install_vsync_flip();
void restore_display();
void install_break_handler();
[[noreturn]] void break_handler();

// The logic of the VSYNC interrupt handler: shows page (count AND 1) and
// counts the frame. Called by the frame tick once the flip is installed; safe
// from another thread.
void vsync_handler();

// True when Ctrl-C was pressed and not yet honoured. The signal handler only
// records the request; honour_break runs break_handler at the points where
// MS-DOS would notice Ctrl-C (console polls, file reads, the key wait).
bool break_requested();
void request_break();  // for presenters: a closed window counts as Ctrl-C
void honour_break();

// Colour index (0..15) of pixel (x, y) of a page, screen line y after the
// display start is applied (screen line k shows video line start + k).
int screen_pixel(int page, int x, int y);

}  // namespace display
}  // namespace taviren
