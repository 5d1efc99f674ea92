// The graphics interface of the PC-9801, acting on the display model.
#include "display/display_model.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include "driver/end_run.h"
#include "driver/program_state.h"

namespace taviren::display {
namespace {

// Set by the SIGINT handler and by a presenter's thread (a closed window),
// read and cleared by the main flow: a lock-free atomic is safe in each.
std::atomic<int> break_flag = 0;
static_assert(std::atomic<int>::is_always_lock_free);

// A presenter may read video memory from its own thread while the main flow
// draws; every store to the planes is therefore an atomic one. Relaxed byte
// stores are plain moves, so drawing costs the same.
inline void store_video_byte(uint8_t& at, uint8_t value) {
  std::atomic_ref<uint8_t>(at).store(value, std::memory_order_relaxed);
}

// A presenter's thread exists only while its observer is set: without one
// the main flow is the only reader of video memory, and whole runs of it
// may be stored with plain stores.
bool nobody_else_reads() { return g.display.observer == nullptr; }

void notify(DisplayChange change, int a = 0, int b = 0) {
  const DisplayObserver* o = g.display.observer;
  if (o != nullptr) o->changed(o->context, change, a, b);
}

extern "C" void on_sigint(int) { break_flag.store(1); }

}  // namespace

void set_palette_entry(int16_t index, int16_t r, int16_t g_, int16_t b) {
  // The hardware takes 4 bits of each component: the signed quotient by 16.
  auto& entry = g.display.palette[static_cast<unsigned>(index) & 15];
  entry[0] = static_cast<uint8_t>((r / 16) & 15);
  entry[1] = static_cast<uint8_t>((g_ / 16) & 15);
  entry[2] = static_cast<uint8_t>((b / 16) & 15);
  notify(DisplayChange::palette, index & 15);
}

void clear_graphics_pages() {
  DisplayModel& d = g.display;
  d.charger_on = true;
  if (nobody_else_reads()) {
    std::memset(d.planes.data(), 0, sizeof d.planes);
  } else {
    for (auto& page : d.planes)
      for (auto& plane : page)
        for (uint8_t& byte : plane) store_video_byte(byte, 0);
  }
  d.drawing_page = 0;
  d.charger_on = false;
  notify(DisplayChange::cleared);
}

void graphics_on() {
  g.display.graphics_visible = true;
  g.display.graphics_mode_16 = true;
  notify(DisplayChange::visibility);
}

void graphics_off() {
  g.display.graphics_visible = false;
  notify(DisplayChange::visibility);
}

void text_on() {
  g.display.text_visible = true;
  notify(DisplayChange::visibility);
}

void text_off() {
  g.display.text_visible = false;
  notify(DisplayChange::visibility);
}

void select_drawing_page(int16_t page) { g.display.drawing_page = page & 1; }

void show_page(int16_t page) {
  g.display.displayed_page.store(page & 1, std::memory_order_relaxed);
  notify(DisplayChange::page_shown, page & 1);
}

void write_plane_bytes(int16_t offset, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  DisplayModel& d = g.display;
  // Video memory holds 32000 bytes a plane; the callers never go beyond it,
  // and the model does not let a wrong offset reach outside the planes.
  const auto at = static_cast<uint16_t>(offset);
  if (at >= kPlaneBytes) return;
  auto& page = d.planes[static_cast<unsigned>(d.drawing_page) & 1];
  store_video_byte(page[0][at], b0);
  store_video_byte(page[1][at], b1);
  store_video_byte(page[2][at], b2);
  store_video_byte(page[3][at], b3);
  if (d.observer != nullptr) notify(DisplayChange::plane_bytes, d.drawing_page, at);
}

void write_plane_runs(int16_t page, int16_t offset, int32_t count, const std::array<const uint8_t*, 4>& planes) {
  auto& to = g.display.planes[static_cast<unsigned>(page) & 1];
  if (nobody_else_reads() && offset >= 0 && count >= 0 && offset + count <= kPlaneBytes) {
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

void gdc_scroll(int16_t n) {
  // Partition 1 shows video lines a..399 from the top, partition 2 lines
  // 0..a-1 below them: screen line k shows video line (a + k) mod 400.
  const int a = (static_cast<int>(n) % 400 + 401) % 400;
  g.display.display_start = a;
  notify(DisplayChange::scroll, n);
}

void install_vsync_flip() {
  g.display.vector_saved = true;
  g.display.flip_installed.store(true);
  g.display.picture_set_up = true;
  notify(DisplayChange::flip_installed);
}

void vsync_handler() {
  DisplayModel& d = g.display;
  if (!d.flip_installed.load()) return;
  const uint16_t count = d.vsync_count.fetch_add(1);
  show_page(static_cast<int16_t>(count & 1));
}

void restore_display() {
  DisplayModel& d = g.display;
  if (d.vector_saved) {
    d.flip_installed.store(false);
    notify(DisplayChange::flip_stopped);
  }
  show_page(0);
  select_drawing_page(0);
  text_on();
}

void install_break_handler() {
  g.display.vector_saved = false;
  struct sigaction action = {};
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void break_handler() {
  restore_display();
  end_run(kExitNormal);
}

bool break_requested() { return break_flag.load() != 0; }
void request_break() { break_flag.store(1); }

void honour_break() {
  if (break_flag.exchange(0) != 0) break_handler();
}

int screen_pixel(int page, int x, int y) {
  const DisplayModel& d = g.display;
  const int line = (d.display_start + y) % kScreenHeight;
  const int offset = line * 80 + x / 8;
  const int bit = 7 - x % 8;
  int index = 0;
  for (int plane = 0; plane < 4; ++plane)
    index |= ((d.planes[page & 1][plane][offset] >> bit) & 1) << plane;
  return index;
}

}  // namespace taviren::display
