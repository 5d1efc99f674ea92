// The picture scaled into the screen before colour reduction, from the stream
// of strips: each source row is added up into the rows of the scaled picture
// it covers, weighted by how much of each it covers (area averaging), and
// every finished group of scaled rows goes to the full-size output routine
// as if it were a strip of a picture of the shown size (or, in a fitted
// run's prescan, into the screen it keeps). Memory follows the picture's
// width and the screen's size, never its height.
//
// A picture that keeps its orientation, or is only mirrored, is drawn as its
// rows arrive; one that is turned or flipped is kept scaled (at most the
// screen's size) and drawn once its last row has arrived, so that the pages
// are those of a file that held the picture upright.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "display/fit_geometry.h"
#include "display/strip_rows.h"
#include "taviren/screen.h"

namespace taviren::display {

struct PairDisplay;
struct StripInput;

// The source columns one scaled column covers: columns first .. first +
// count - 1, with weights[weight_at + i] each.
struct ColumnSpan {
  int32_t first;
  int32_t count;
  int32_t weight_at;
};

inline constexpr int kFitBatchRows = 16;
inline constexpr int kFitRowStride = kScreenWidth + 64;  // room for the kernels' reads past the end

struct FitScaler {
  int16_t orientation = 1;  // applied, 1..8
  int32_t source_width = 0;  // of the picture the strips hold (one-eighth size in mode 8)
  int32_t source_height = 0;
  int32_t scaled_width = 0;  // the source scaled, before it is turned
  int32_t scaled_height = 0;
  int16_t shown_width = 0;  // on the screen
  int16_t shown_height = 0;
  int16_t batch_v = kFitBatchRows / 8;  // a batch is 8 * batch_v rows, as a strip of that sampling
  std::vector<ColumnSpan> columns;
  std::vector<uint32_t> weights;
  std::vector<uint32_t> column_sums;  // the scaled row being added up, per source column and plane
  int32_t source_row = 0;          // next source row to come
  int32_t scaled_row = 0;          // next scaled row to finish
  std::vector<uint8_t> kept;       // the whole scaled picture, when it is turned or flipped
  std::vector<uint8_t> batch;      // 3 planes of kFitBatchRows rows
  StripRows rows{};                // the batch's rows, as the output routines read a strip
};

// Sets the scaler up for the picture (its size and orientation; no rows)
// and returns the size it is shown at. Called by setup_picture_display when
// the run fits the picture.
FittedSize begin_fit(PairDisplay& run, const StripInput& picture);

// The output routines of a fitted picture, one per strip content: colour
// strips, grey strips, and the one-eighth mode's one sample per block.
void output_fitted_color(PairDisplay& run, const StripInput& strip, int32_t y0);
void output_fitted_grey(PairDisplay& run, const StripInput& strip, int32_t y0);
void output_fitted_eighth(PairDisplay& run, const StripInput& strip, int32_t y0);

// The same scaling of colour strips into run.fitted_screen instead of the
// pages, for a prescan: begin_fitted_screen sets the scaler up as
// begin_fit does and makes the screen all frame; keep_fitted_color is the
// output routine that fills in the picture.
void begin_fitted_screen(PairDisplay& run, const StripInput& picture);
void keep_fitted_color(PairDisplay& run, const StripInput& strip, int32_t y0);
// After setup_picture_display: draws the kept screen's picture on the pages
// in the batches output_fitted_color draws, so the pages are those that
// decoding the picture again gives. False, with nothing drawn, when the
// kept screen is not of the picture the scaler was set up for.
bool draw_fitted_screen(PairDisplay& run);

}  // namespace taviren::display
