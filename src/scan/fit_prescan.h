// The prescan of a picture fitted into the screen. The palette is chosen
// for what is shown: the screen of the fitted picture, 640 x 400 with its
// frame, rather than the blocks of the file's picture, which know nothing of
// the frame and weigh the picture's areas at the file's size. So the
// prescan decodes the picture whole, scales it into the screen as
// the displaying pass draws it, keeps that screen (display::FittedScreen)
// and counts its 8x8 blocks as the prescan counts those of a 640 x 400
// picture. The displaying pass then draws the kept screen and skips the
// scan, where it reads the same file.
#pragma once

#include "common/color_histogram.h"
#include "common/end_run.h"
#include "display/fitted_screen.h"

namespace taviren::scan {

struct ScanRun;

// Runs the prescan of the scan whose header was just read: the screen kept
// in run.pair_display.fitted_screen, its colours counted into histogram,
// and where the scan starts and ends noted for the displaying pass
// (ScanMap::whole). Fails where the prescan fails, and where decoding the
// picture fails, which reads the same bits.
Status run_fit_prescan(ScanRun& run, ColorHistogram& histogram);

// One colour for each 8x8 block of the screen, its rounded mean, counted
// into histogram by its color_code: 80 x 50 = 4000 counts.
void count_screen_colors(const display::FittedScreen& screen, ColorHistogram& histogram);

// For the displaying pass, once the picture display is set up: draws the
// kept screen and leaves the reader where the scan ends (`drawn`), when the
// prescan read this scan of this file from the same state and nothing asks
// for the decoding itself (a strip observer, restart markers reported one
// by one). Otherwise nothing is drawn or read, and the scan is decoded.
Status draw_kept_screen(ScanRun& run, bool& drawn);

}  // namespace taviren::scan
