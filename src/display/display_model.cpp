// The graphics interface of the PC-9801, acting on the display model.
#include "display/display_model.h"

#include <atomic>
#include <cstring>

#include "common/end_run.h"
#include "display/pair_display.h"

namespace taviren::display {
namespace {

// A presenter may read video memory from its own thread while the main flow
// draws; every store to the planes is therefore an atomic one. Relaxed byte
// stores are plain moves, so drawing costs the same.
inline void store_video_byte(uint8_t& at, uint8_t value) {
#if defined(__cpp_lib_atomic_ref)
  std::atomic_ref<uint8_t>(at).store(value, std::memory_order_relaxed);
#else
  // The WebAssembly build's library has no atomic_ref yet; the builtin is
  // the very store it makes.
  __atomic_store_n(&at, value, __ATOMIC_RELAXED);
#endif
}

// A presenter's thread exists only while its observer is set: without one
// the main flow is the only reader of video memory, and whole runs of it
// may be stored with plain stores.
bool nobody_else_reads(PairDisplay& run) { return run.display.observer == nullptr; }

void notify(PairDisplay& run, DisplayChange change, int a = 0, int b = 0) {
  const DisplayObserver* o = run.display.observer;
  if (o != nullptr) o->changed(o->context, change, a, b);
}

}  // namespace

void set_palette_entry(PairDisplay& run, int16_t index, int16_t r, int16_t g_, int16_t b) {
  // The hardware takes 4 bits of each component: the signed quotient by 16.
  auto& entry = run.display.palette[static_cast<unsigned>(index) & 15];
  entry[0] = static_cast<uint8_t>((r / 16) & 15);
  entry[1] = static_cast<uint8_t>((g_ / 16) & 15);
  entry[2] = static_cast<uint8_t>((b / 16) & 15);
  notify(run, DisplayChange::palette, index & 15);
}

void clear_graphics_pages(PairDisplay& run) { fill_graphics_pages(run, 0); }

void fill_graphics_pages(PairDisplay& run, int16_t index) {
  DisplayModel& d = run.display;
  for (auto& page : d.planes) {
    for (size_t k = 0; k < page.size(); ++k) {
      const uint8_t value = ((index >> k) & 1) != 0 ? 0xFF : 0x00;
      if (nobody_else_reads(run)) {
        std::memset(page[k].data(), value, page[k].size());
      } else {
        for (uint8_t& byte : page[k]) store_video_byte(byte, value);
      }
    }
  }
  d.drawing_page = 0;
  notify(run, DisplayChange::cleared);
}

void graphics_on(PairDisplay& run) {
  run.display.graphics_visible = true;
  run.display.graphics_mode_16 = true;
  notify(run, DisplayChange::visibility);
}

void graphics_off(PairDisplay& run) {
  run.display.graphics_visible = false;
  notify(run, DisplayChange::visibility);
}

void text_on(PairDisplay& run) {
  run.display.text_visible = true;
  notify(run, DisplayChange::visibility);
}

void text_off(PairDisplay& run) {
  run.display.text_visible = false;
  notify(run, DisplayChange::visibility);
}

void select_drawing_page(PairDisplay& run, int16_t page) { run.display.drawing_page = page & 1; }

void show_page(PairDisplay& run, int16_t page) {
  run.display.displayed_page.store(page & 1, std::memory_order_relaxed);
  notify(run, DisplayChange::page_shown, page & 1);
}

void write_plane_bytes(PairDisplay& run, int16_t offset, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  DisplayModel& d = run.display;
  // Video memory holds 32000 bytes a plane; the callers never go beyond it,
  // and the model does not let a wrong offset reach outside the planes.
  const auto at = static_cast<uint16_t>(offset);
  if (at >= kPlaneBytes) return;
  auto& page = d.planes[static_cast<unsigned>(d.drawing_page) & 1];
  store_video_byte(page[0][at], b0);
  store_video_byte(page[1][at], b1);
  store_video_byte(page[2][at], b2);
  store_video_byte(page[3][at], b3);
  if (d.observer != nullptr) notify(run, DisplayChange::plane_bytes, d.drawing_page, at);
}

void write_plane_runs(PairDisplay& run, int16_t page, int16_t offset, int32_t count, const std::array<const uint8_t*, 4>& planes) {
  auto& to = run.display.planes[static_cast<unsigned>(page) & 1];
  if (nobody_else_reads(run) && offset >= 0 && count >= 0 && offset + count <= kPlaneBytes) {
    for (size_t k = 0; k < 4; ++k)
      std::memcpy(to[k].data() + offset, planes[k], static_cast<size_t>(count));
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    // The offset wraps at 16 bits as each call's argument would.
    const auto at = static_cast<uint16_t>(offset + i);
    if (at >= kPlaneBytes) continue;
    for (size_t k = 0; k < 4; ++k) store_video_byte(to[k][at], planes[k][i]);
  }
}

void gdc_scroll(PairDisplay& run, int16_t n) {
  // Partition 1 shows video lines a..399 from the top, partition 2 lines
  // 0..a-1 below them: screen line k shows video line (a + k) mod 400.
  const int a = (static_cast<int>(n) % 400 + 401) % 400;
  run.display.display_start = a;
  notify(run, DisplayChange::scroll, n);
}

void install_vsync_flip(PairDisplay& run) {
  run.display.vector_saved = true;
  run.display.flip_installed.store(true);
  run.display.picture_set_up = true;
  notify(run, DisplayChange::flip_installed);
}

void vsync_handler(PairDisplay& run) {
  DisplayModel& d = run.display;
  if (!d.flip_installed.load()) return;
  const uint16_t count = d.vsync_count.fetch_add(1);
  show_page(run, static_cast<int16_t>(count & 1));
}

void restore_display(PairDisplay& run) {
  DisplayModel& d = run.display;
  if (d.vector_saved) {
    d.flip_installed.store(false);
    notify(run, DisplayChange::flip_stopped);
  }
  show_page(run, 0);
  select_drawing_page(run, 0);
  text_on(run);
}

void install_break_handler(PairDisplay& run) { run.display.vector_saved = false; }

}  // namespace taviren::display

namespace taviren {

int screen_pixel(const DisplayModel& d, int page, int x, int y) {
  const int line = (d.display_start + y) % kScreenHeight;
  const int offset = line * 80 + x / 8;
  const int bit = 7 - x % 8;
  int index = 0;
  for (int plane = 0; plane < 4; ++plane)
    index |= ((d.planes[page & 1][plane][offset] >> bit) & 1) << plane;
  return index;
}

}  // namespace taviren
