// --pages, --screen and --decoded.
#include "host/run_outputs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "host/png_files.h"
#include "host/signals.h"
#include "taviren/screen.h"

namespace taviren::host {
namespace {

StreamedPng* decoded = nullptr;
int decoded_width = 0;
int decoded_height = 0;

bool report(bool ok, const std::string& path, const std::string& reason) {
  if (ok) return true;
  // Stopped by the user, or by SIGTERM: the old file stays, and that is no
  // failure of the run.
  if (reason == kInterrupted || stop_requested()) {
    std::fprintf(stderr, "taviren: %s not written: interrupted\n", path.c_str());
    return true;
  }
  std::fprintf(stderr, "taviren: cannot write %s: %s\n", path.c_str(), reason.c_str());
  return false;
}

}  // namespace

bool write_run_file(const std::string& name, std::string_view bytes) {
  std::string reason;
  return report(write_output_file(name, bytes.data(), bytes.size(), reason), name, reason);
}

void explain_on_stderr(std::string_view line) {
  std::fprintf(stderr, "taviren: %.*s\n", static_cast<int>(line.size()), line.data());
}

// Rows of the strip that belong to the picture, in the picture's own size.
void record_decoded_strip(const StripView& s) {
  const StripContent content = s.content;
  const int y0 = s.y0;
  const int channels = content == StripContent::rgb ? 3 : 1;
  if (decoded == nullptr) {
    decoded_width = content == StripContent::eighth_grey ? (s.image_width + 7) / 8 : s.image_width;
    decoded_height = content == StripContent::eighth_grey ? (s.image_height + 7) / 8 : s.image_height;
    decoded = begin_streamed_png(decoded_width, channels);
  }
  int first = y0, rows = s.rows;
  if (content == StripContent::eighth_grey) {
    first = y0 / 8;
    rows = s.max_v_sampling;
  }
  std::vector<uint8_t> row(static_cast<size_t>(decoded_width) * static_cast<size_t>(channels));
  for (int i = 0; i < rows && first + i < decoded_height; ++i) {
    for (int x = 0; x < decoded_width; ++x)
      for (int c = 0; c < channels; ++c)
        row[static_cast<size_t>(x * channels + c)] = s.row_pointers[static_cast<size_t>(c)][static_cast<size_t>(i)][x];
    add_png_row(decoded, row.data());
  }
}

void screen_indices(const DisplayModel& screen, int page, uint8_t* out) {
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x)
      out[y * kScreenWidth + x] = static_cast<uint8_t>(screen_pixel(screen, page, x, y));
}

void perceived_screen(const DisplayModel& screen, uint8_t* out_rgb) {
  const auto& pal = screen.palette;
  for (int y = 0; y < kScreenHeight; ++y)
    for (int x = 0; x < kScreenWidth; ++x) {
      const int a = screen_pixel(screen, 0, x, y), b = screen_pixel(screen, 1, x, y);
      for (int c = 0; c < 3; ++c)
        out_rgb[(y * kScreenWidth + x) * 3 + c] =
            static_cast<uint8_t>((pal[static_cast<size_t>(a)][static_cast<size_t>(c)] * 17 +
                                  pal[static_cast<size_t>(b)][static_cast<size_t>(c)] * 17) / 2);
    }
}

void discard_run_outputs() {
  if (decoded != nullptr) discard_streamed_png(decoded);
  decoded = nullptr;
}

bool finish_run_outputs(const HostOptions& options, const Run& run) {
  bool ok = true;
  const DisplayModel& screen = run.screen();
  if (run.picture_set_up()) {
    if (!options.pages_prefix.empty()) {
      std::vector<uint8_t> indices(kScreenWidth * kScreenHeight);
      uint8_t palette[48];
      for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c)
          palette[3 * i + c] = static_cast<uint8_t>(screen.palette[static_cast<size_t>(i)][static_cast<size_t>(c)] * 17);
      for (int page = 0; page < 2; ++page) {
        screen_indices(screen, page, indices.data());
        const std::string path = options.pages_prefix + "-" + std::to_string(page) + ".png";
        std::string reason;
        ok = report(write_indexed_png(path, kScreenWidth, kScreenHeight, indices.data(), palette, 16, reason), path,
                    reason) &&
             ok;
      }
    }
    if (!options.screen_file.empty()) {
      std::vector<uint8_t> rgb(kScreenWidth * kScreenHeight * 3);
      perceived_screen(screen, rgb.data());
      std::string reason;
      ok = report(write_png(options.screen_file, kScreenWidth, kScreenHeight, 3, rgb.data(), reason),
                  options.screen_file, reason) &&
           ok;
    }
  }
  if (decoded != nullptr) {
    // A picture cut short by a data error or Ctrl-C would look like a whole
    // one: an older file of that name is worth more.
    if (streamed_png_rows(decoded) < decoded_height) {
      std::fprintf(stderr, "taviren: %s not written: the picture was not decoded to its end\n",
                   options.decoded_file.c_str());
      discard_streamed_png(decoded);
    } else {
      std::string reason;
      ok = report(finish_streamed_png(decoded, options.decoded_file, reason), options.decoded_file, reason) && ok;
    }
    decoded = nullptr;
  }
  return ok;
}

}  // namespace taviren::host
