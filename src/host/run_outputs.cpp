// --pages, --screen and --decoded.
#include "host/run_outputs.h"

#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "port/output_file.h"
#include "port/png_files.h"
#include "taviren/screen_pixels.h"
#include "port/signals.h"
#include "taviren/screen.h"

namespace taviren::host {
namespace {

port::StreamedPng* decoded = nullptr;
int decoded_width = 0;
int decoded_height = 0;

bool report(bool ok, const std::string& path, const std::string& reason) {
  if (ok) return true;
  // Stopped by the user, or by SIGTERM: the old file stays, and that is no
  // failure of the run.
  if (reason == port::kInterrupted || port::stop_requested()) {
    std::fprintf(stderr, "taviren: %s not written: interrupted\n", path.c_str());
    return true;
  }
  std::fprintf(stderr, "taviren: cannot write %s: %s\n", path.c_str(), reason.c_str());
  return false;
}

}  // namespace

bool write_run_file(const std::string& name, std::string_view bytes) {
  std::string reason;
  return report(port::write_output_file(name, bytes.data(), bytes.size(), reason), name, reason);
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
    decoded = port::begin_streamed_png(decoded_width, channels, decoded_height);
  }
  int first = y0, rows = s.rows;
  if (content == StripContent::eighth_grey) {
    first = y0 / 8;
    rows = s.max_v_sampling;
  }
  std::vector<uint8_t> row(static_cast<size_t>(decoded_width) * static_cast<size_t>(channels));
  for (int i = 0; i < rows && first + i < decoded_height; ++i) {
    const size_t line = static_cast<size_t>(i);
    if (channels == 1) {
      port::add_png_row(decoded, s.row_pointers[0][line]);
      continue;
    }
    const uint8_t* red = s.row_pointers[0][line];
    const uint8_t* green = s.row_pointers[1][line];
    const uint8_t* blue = s.row_pointers[2][line];
    uint8_t* out = row.data();
    for (int x = 0; x < decoded_width; ++x, out += 3) {
      out[0] = red[x];
      out[1] = green[x];
      out[2] = blue[x];
    }
    port::add_png_row(decoded, row.data());
  }
}

void discard_run_outputs() {
  if (decoded != nullptr) port::discard_streamed_png(decoded);
  decoded = nullptr;
}

bool finish_run_outputs(const HostOptions& options, const Run& run) {
  bool ok = true;
  const DisplayModel& screen = run.screen();
  // The files share nothing but the finished screen and the decoded rows:
  // where the process may use more than one core, each is made and
  // compressed on a thread of its own. Their messages come in the order
  // they always did.
  struct Output {
    std::string path;
    std::function<bool(const std::string&, std::string&)> write;
    bool ok = false;
    std::string reason;
  };
  std::vector<Output> outputs;
  const PaletteColours palette = palette_colours(screen.palette);
  if (run.picture_set_up() && !options.pages_prefix.empty()) {
    for (int page = 0; page < 2; ++page) {
      const auto write_page = [&screen, &palette, page](const std::string& path, std::string& reason) {
        const port::RowMaker row = [&screen, page](int y, uint8_t* out) { screen_line_indices(screen, page, y, out); };
        return port::write_indexed_png_rows(path, kScreenWidth, kScreenHeight, row, palette[0].data(), 16, reason);
      };
      outputs.push_back({options.pages_prefix + "-" + std::to_string(page) + ".png", write_page, false, {}});
    }
  }
  if (run.picture_set_up() && !options.screen_file.empty()) {
    const auto write_screen = [&screen](const std::string& path, std::string& reason) {
      const PairMeans mean = pair_means(palette_colours(screen.palette));
      const port::RowMaker row = [&screen, &mean](int y, uint8_t* out) { perceived_line(screen, mean, y, out); };
      return port::write_png_rows(path, kScreenWidth, kScreenHeight, 3, row, reason);
    };
    outputs.push_back({options.screen_file, write_screen, false, {}});
  }
  bool decoded_cut = false;
  if (decoded != nullptr) {
    // A picture cut short by a data error or Ctrl-C would look like a whole
    // one: an older file of that name is worth more.
    if (port::streamed_png_rows(decoded) < decoded_height) {
      decoded_cut = true;
      port::discard_streamed_png(decoded);
    } else {
      port::StreamedPng* rows = decoded;
      const auto write_decoded = [rows](const std::string& path, std::string& reason) {
        return port::finish_streamed_png(rows, path, reason);
      };
      outputs.push_back({options.decoded_file, write_decoded, false, {}});
    }
    decoded = nullptr;
  }
  std::vector<std::thread> others;
  const bool side_by_side = run_threads(options) > 1;
  for (size_t i = 1; i < outputs.size(); ++i) {
    Output& o = outputs[i];
    if (side_by_side) others.emplace_back([&o] { o.ok = o.write(o.path, o.reason); });
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    Output& o = outputs[i];
    if (i == 0 || !side_by_side) o.ok = o.write(o.path, o.reason);
  }
  for (std::thread& t : others) t.join();
  for (const Output& o : outputs) ok = report(o.ok, o.path, o.reason) && ok;
  if (decoded_cut)
    std::fprintf(stderr, "taviren: %s not written: the picture was not decoded to its end\n",
                 options.decoded_file.c_str());
  return ok;
}

}  // namespace taviren::host
