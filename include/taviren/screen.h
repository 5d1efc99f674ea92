// The PC-9801 graphics screen that a run draws on, as its observers see it:
// two pages of four planes of 32000 bytes, the 16-entry analog palette, the
// displayed and the drawing page, the GDC display start, text and graphics
// visibility, and the frame count of the page flip. Part of the public API:
// an observer of a run is handed this record with every change.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "taviren/export.h"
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
  std::atomic<uint16_t> vsync_count;
  std::atomic<bool> flip_installed;
  bool vector_saved;    // saved_vsync_vector != 0
  bool picture_set_up;  // the picture display was set up (for the port's files)
  const DisplayObserver* observer;
};

// Colour index (0..15) of pixel (x, y) of a page, screen line y after the
// display start is applied (screen line k shows video line start + k).
TAVIREN_API int screen_pixel(const DisplayModel& screen, int page, int x, int y);

}  // namespace taviren
