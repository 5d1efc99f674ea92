// Area averaging of the strips into the fitted picture, and its drawing.
//
// In units of 1 / (source size * scaled size) of the picture's width, source
// column x spans [x * sw, (x + 1) * sw) and scaled column k spans
// [k * W, (k + 1) * W): the weight of x in k is their overlap, and the
// weights of every scaled column add up to W. Rows likewise, adding up to H,
// so a scaled pixel is its weighted sum over W * H, rounded: exact integers
// all the way (a column sum is at most 255 H, below 2^23), so that a
// mirrored or turned picture scales to the mirrored or turned pixels.
//
// Worked example: 5 columns into 2 (W = 5, sw = 2): column 0 takes source
// columns 0, 1 and 2 with weights 2, 2 and 1; column 1 takes 2, 3 and 4 with
// 1, 2 and 2.
#include "display/fit_scaler.h"


#include <algorithm>

#include "display/color_output.h"
#include "display/grey_output.h"
#include "display/line_writer.h"
#include "display/pair_display.h"

namespace taviren::display {
namespace {

int32_t overlap(int64_t a0, int64_t a1, int64_t b0, int64_t b1) {
  return static_cast<int32_t>(std::max<int64_t>(0, std::min(a1, b1) - std::max(a0, b0)));
}

void make_column_spans(FitScaler& f) {
  const int64_t W = f.source_width;
  const int64_t sw = f.scaled_width;
  f.columns.clear();
  f.weights.clear();
  for (int64_t k = 0; k < sw; ++k) {
    const int64_t lo = k * W;
    const int64_t hi = (k + 1) * W;
    const int64_t first = lo / sw;
    const int64_t end = (hi + sw - 1) / sw;
    ColumnSpan span{static_cast<int32_t>(first), 0, static_cast<int32_t>(f.weights.size())};
    for (int64_t x = first; x < end && x < W; ++x) {
      f.weights.push_back(static_cast<uint32_t>(overlap(x * sw, (x + 1) * sw, lo, hi)));
      ++span.count;
    }
    f.columns.push_back(span);
  }
}

// What the full-size output routines draw: the fitted picture as the
// picture, the batch as its strip.
StripInput fitted_strip(const FitScaler& f) { return StripInput{f.shown_width, f.shown_height, f.batch_v, 0, &f.rows}; }

uint8_t* batch_row(FitScaler& f, int plane, int32_t i) {
  return f.batch.data() + (static_cast<size_t>(plane) * kFitBatchRows + static_cast<size_t>(i)) * kFitRowStride;
}

using Output = void (*)(PairDisplay&, const StripInput&, int32_t);

// Batch rows 0 .. lines - 1 are shown lines y0 ...: drawn as one strip.
void draw_batch(PairDisplay& run, Output output, int32_t y0) { output(run, fitted_strip(run.fit), y0); }

// Scaled row j, whose source rows are all added up in column_sums: added up
// across, rounded, into the batch or the kept picture.
void finish_scaled_row(PairDisplay& run, int planes, Output output) {
  FitScaler& f = run.fit;
  const int32_t sw = f.scaled_width;
  const uint64_t total = static_cast<uint64_t>(f.source_width) * static_cast<uint64_t>(f.source_height);
  const int32_t j = f.scaled_row;
  const bool kept = !f.kept.empty();
  const bool mirrored = !kept && f.orientation == 2;
  for (int p = 0; p < planes; ++p) {
    uint32_t* sums = f.column_sums.data() + static_cast<size_t>(p) * static_cast<size_t>(f.source_width);
    uint8_t* out = kept ? f.kept.data() + (static_cast<size_t>(p) * static_cast<size_t>(f.scaled_height) +
                                           static_cast<size_t>(j)) * static_cast<size_t>(sw)
                        : batch_row(f, p, j % kFitBatchRows);
    for (int32_t k = 0; k < sw; ++k) {
      const ColumnSpan& c = f.columns[static_cast<size_t>(k)];
      const uint32_t* w = f.weights.data() + c.weight_at;
      const uint32_t* s = sums + c.first;
      uint64_t sum = 0;
      for (int32_t i = 0; i < c.count; ++i) sum += uint64_t{w[i]} * s[i];
      out[mirrored ? sw - 1 - k : k] = static_cast<uint8_t>((sum + total / 2) / total);
    }
    std::fill(sums, sums + f.source_width, 0u);
  }
  ++f.scaled_row;
  if (kept) return;
  if (f.scaled_row % kFitBatchRows == 0 || f.scaled_row == f.scaled_height)
    draw_batch(run, output, (f.scaled_row - 1) / kFitBatchRows * kFitBatchRows);
}

// The kept picture, turned as the camera was held, drawn batch by batch.
void draw_kept(PairDisplay& run, int planes, Output output) {
  FitScaler& f = run.fit;
  const int32_t sw = f.scaled_width;
  const int32_t sh = f.scaled_height;
  for (int32_t y0 = 0; y0 < f.shown_height; y0 += kFitBatchRows) {
    const int32_t lines = std::min<int32_t>(kFitBatchRows, f.shown_height - y0);
    for (int p = 0; p < planes; ++p) {
      const uint8_t* plane = f.kept.data() + static_cast<size_t>(p) * static_cast<size_t>(sw) * static_cast<size_t>(sh);
      for (int32_t i = 0; i < lines; ++i) {
        uint8_t* out = batch_row(f, p, i);
        for (int32_t x = 0; x < f.shown_width; ++x) {
          const StoredPixel s = stored_pixel(f.orientation, sw, sh, x, y0 + i);
          out[x] = plane[static_cast<size_t>(s.row) * static_cast<size_t>(sw) + static_cast<size_t>(s.column)];
        }
      }
    }
    draw_batch(run, output, y0);
  }
}

// One source row of every plane, into the column sums of the scaled rows it
// covers; each of them but the last it reaches is finished by it. Adding up
// down the columns first and across only once per scaled row keeps the work
// per source row to one pass that the compiler vectorises.
void add_source_row(PairDisplay& run, const std::array<const uint8_t*, 3>& row, int planes, Output output) {
  FitScaler& f = run.fit;
  if (f.source_row >= f.source_height) return;
  const int64_t H = f.source_height;
  const int64_t sh = f.scaled_height;
  const int64_t r = f.source_row;
  const auto W = static_cast<size_t>(f.source_width);
  while (f.scaled_row < sh) {
    const int64_t j = f.scaled_row;
    // At most sh <= 640: a 16-bit weight, which multiplies in 16-bit lanes.
    const auto weight = static_cast<uint16_t>(overlap(j * H, (j + 1) * H, r * sh, (r + 1) * sh));
    if (weight == 0) break;
    for (int p = 0; p < planes; ++p) {
      const uint8_t* src = row[static_cast<size_t>(p)];
      uint32_t* sums = f.column_sums.data() + static_cast<size_t>(p) * W;
      for (size_t x = 0; x < W; ++x) sums[x] += static_cast<uint32_t>(weight * src[x]);
    }
    if ((j + 1) * H > (r + 1) * sh) break;  // goes on into the next source row
    finish_scaled_row(run, planes, output);
  }
  ++f.source_row;
  if (f.source_row == f.source_height && !f.kept.empty()) draw_kept(run, planes, output);
}

// Strip rows 0 .. count - 1, in order.
void add_strip_rows(PairDisplay& run, const StripInput& strip, int32_t count, int planes, Output output) {
  const StripRows& rows = *strip.rows;
  for (int32_t i = 0; i < count; ++i) {
    const auto at = static_cast<size_t>(i);
    add_source_row(run, {rows[0][at], rows[1][at], rows[2][at]}, planes, output);
  }
}

// A finished batch into the kept screen, where drawing it would put it.
void keep_batch(PairDisplay& run, const StripInput& batch, int32_t y0) {
  FittedScreen& s = run.fitted_screen;
  const StripRows& rows = *batch.rows;
  const int32_t lines = strip_picture_rows(batch, y0);
  for (int32_t i = 0; i < lines; ++i) {
    const auto at = static_cast<size_t>(i);
    uint8_t* out = s.rgb.data() + (static_cast<size_t>(s.top + y0 + i) * kScreenWidth + static_cast<size_t>(s.left)) * 3;
    for (int32_t x = 0; x < s.width; ++x)
      for (size_t p = 0; p < 3; ++p) out[3 * static_cast<size_t>(x) + p] = rows[p][at][static_cast<size_t>(x)];
  }
}

}  // namespace

FittedSize begin_fit(PairDisplay& run, const StripInput& picture) {
  FitScaler& f = run.fit;
  f = FitScaler{};
  const int16_t mode = run.settings.output_mode;
  const int32_t w = picture.image_width;
  const int32_t h = picture.image_height;
  f.source_width = mode == 8 ? (w + 7) / 8 : w;
  f.source_height = mode == 8 ? (h + 7) / 8 : h;
  if (run.fit_request.apply_orientation && picture.exif_orientation >= 1 && picture.exif_orientation <= 8)
    f.orientation = picture.exif_orientation;
  // The picture the mode makes (half size in mode 2) is what fits; in
  // mode 2 its pixels are still averaged from the full-size strip.
  int32_t pw = mode == 2 ? (w + 1) / 2 : f.source_width;
  int32_t ph = mode == 2 ? (h + 1) / 2 : f.source_height;
  const bool sideways = turns_sideways(f.orientation);
  if (sideways) std::swap(pw, ph);
  const FittedSize shown = fitted_size(pw, ph, run.fit_request.mode == FitMode::grow);
  f.shown_width = static_cast<int16_t>(shown.width);
  f.shown_height = static_cast<int16_t>(shown.height);
  f.scaled_width = sideways ? shown.height : shown.width;
  f.scaled_height = sideways ? shown.width : shown.height;
  make_column_spans(f);
  f.column_sums.assign(3 * static_cast<size_t>(f.source_width), 0);
  if (f.orientation > 2) f.kept.assign(3 * static_cast<size_t>(f.scaled_width) * static_cast<size_t>(f.scaled_height), 0);
  f.batch.assign(static_cast<size_t>(3 * kFitBatchRows * kFitRowStride), 0);
  for (size_t p = 0; p < 3; ++p)
    for (int i = 0; i < kFitBatchRows; ++i) f.rows[p][static_cast<size_t>(i)] = batch_row(f, static_cast<int>(p), i);
  return shown;
}

void output_fitted_color(PairDisplay& run, const StripInput& strip, int32_t y0) {
  add_strip_rows(run, strip, strip_picture_rows(strip, y0), 3, output_strip_color);
}

void output_fitted_grey(PairDisplay& run, const StripInput& strip, int32_t y0) {
  add_strip_rows(run, strip, strip_picture_rows(strip, y0), 1, output_strip_mono);
}

void output_fitted_eighth(PairDisplay& run, const StripInput& strip, int32_t y0) {
  add_strip_rows(run, strip, eighth_strip_lines(strip, y0), 1, output_strip_mono);
}

void begin_fitted_screen(PairDisplay& run, const StripInput& picture) {
  const FittedSize shown = begin_fit(run, picture);
  const ScreenPlace at = centred_place(shown);
  FittedScreen& s = run.fitted_screen;
  s.left = at.left;
  s.top = at.top;
  s.width = shown.width;
  s.height = shown.height;
  s.rgb.assign(static_cast<size_t>(kScreenWidth) * kScreenHeight * 3, 0);
}

void keep_fitted_color(PairDisplay& run, const StripInput& strip, int32_t y0) {
  add_strip_rows(run, strip, strip_picture_rows(strip, y0), 3, keep_batch);
}

bool draw_fitted_screen(PairDisplay& run) {
  FitScaler& f = run.fit;
  const FittedScreen& s = run.fitted_screen;
  const ScreenPlace at = centred_place({f.shown_width, f.shown_height});
  if (s.rgb.size() != static_cast<size_t>(kScreenWidth) * kScreenHeight * 3 || s.width != f.shown_width ||
      s.height != f.shown_height || s.left != at.left || s.top != at.top)
    return false;
  for (int32_t y0 = 0; y0 < f.shown_height; y0 += kFitBatchRows) {
    const int32_t lines = std::min<int32_t>(kFitBatchRows, f.shown_height - y0);
    for (int32_t i = 0; i < lines; ++i) {
      const uint8_t* in =
          s.rgb.data() + (static_cast<size_t>(s.top + y0 + i) * kScreenWidth + static_cast<size_t>(s.left)) * 3;
      for (int p = 0; p < 3; ++p) {
        uint8_t* out = batch_row(f, p, i);
        for (int32_t x = 0; x < s.width; ++x) out[x] = in[3 * static_cast<size_t>(x) + static_cast<size_t>(p)];
      }
    }
    draw_batch(run, output_strip_color, y0);
  }
  return true;
}

}  // namespace taviren::display
