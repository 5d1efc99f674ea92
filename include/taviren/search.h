// The palette search: 16 colours out of 4096 chosen for what the eye sees
// of the pair display, which comes far closer to a photograph than the
// built-in routines' palettes. The viewer runs it with --search
// (RunRequest::search), taviren-prepare with --search, the page with its
// "best" palette; here it is for a program that has the picture and the
// routines' palettes itself.
//
//   taviren::SearchPicture picture{width, height, rgb};   // rows of width * 3 bytes
//   std::array<taviren::Colours, 6> routines = ...;       // optimize_palette, -p1 .. -p6
//   taviren::SearchRequest request;                       // -e -w -s of options, -p5, one thread
//   taviren::PaletteSearch found = taviren::search_palette(picture, routines, request);
//   found.palette;  found.seen.psnr;  found.routines[4].psnr;
//
// Each candidate palette is drawn with the displaying pass's pair tables
// and error diffusion at the options' -e, -w and -s, and scored on the
// picture as the eye would see it: the mean of the two pages after a 3x3
// blur, against the picture blurred alike, as a PSNR in dB; and its flicker,
// the mean luminance difference of the pages. The search starts from the
// chosen routine's palette, or another routine's that is seen better, never
// ends below it and never flickers more. A picture larger than the screen
// (640 x 400) is judged whole, reduced by the smallest whole factor that
// fits it into the screen.
//
// The work is a fixed number of candidates, not a time: the same picture
// and options give the same palette on every machine, in every build, with
// any number of threads. Nothing here prints or waits; calls may run on
// several threads at once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "taviren/export.h"
#include "taviren/options.h"
#include "taviren/viewer.h"

namespace taviren {

// 16 colours, 8-bit red, green, blue.
using Colours = std::array<std::array<uint8_t, 3>, 16>;

// A picture as red, green and blue bytes, row after row.
struct SearchPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// How the pair display shows a palette on a picture.
struct SeenFigures {
  double psnr = 0;     // dB, of the blurred mean of the pages against the blurred picture
  double flicker = 0;  // mean |Y(page 0) - Y(page 1)|, 0..255
};

struct SearchRequest {
  // Of the options, error_limit (-e), flicker_limit (-w) and
  // reduction_algorithm (-s) count: the display the palette is for.
  Options options;
  // 1..6: the routine whose palette the search starts from, unless another
  // routine's is seen better.
  int start_routine = 5;
  int threads = 1;
  Kernels kernels = Kernels::best;
  // Set while the search runs, it ends soon with what it has (stopped).
  const std::atomic<bool>* stop = nullptr;
};

struct PaletteSearch {
  Colours palette{};                      // each component a multiple of 17
  SeenFigures seen;                       // of palette
  std::array<SeenFigures, 6> routines{};  // of each routine's palette
  int best_routine = 0;                   // 1..6: the routine the search started from
  int evaluations = 0;                    // candidates drawn, in all
  bool stopped = false;
  bool refused = false;  // no picture (a size of 0), or options a run refuses
};

// What a run with RunRequest::search searched (Run::search).
struct RunSearch {
  bool searched = false;  // a palette was searched for the run (or taken from searched_palette)
  bool reused = false;    // it was taken from RunRequest::searched_palette
  PaletteSearch found;    // the search's account (only the palette when reused)
  double seconds = 0;     // the reading and the search, in wall-clock time
};

// The palette a run of this request would search and show, without showing
// the picture: the prescan, the reading and the search of the run, nothing
// drawn, nothing printed, no key waited for. False when the run would not
// search (a palette hint, -p0, -m1, -m8, a grey picture, too many colours,
// a failure). The request's search field is taken as set.
TAVIREN_API bool search_for_run(RunRequest request, Colours& palette);

// The fixed number of candidates one descent of the search draws at most;
// the search makes two.
inline constexpr int kSearchEvaluations = 1500;

// `routines[k]` is routine k + 1's palette for the picture (each component a
// multiple of 17, as optimize_palette gives them).
TAVIREN_API PaletteSearch search_palette(const SearchPicture& picture, const std::array<Colours, 6>& routines,
                                         const SearchRequest& request);

// The figures of a palette on a picture, as the search scores it (the
// picture reduced to fit the screen first).
TAVIREN_API SeenFigures seen_figures(const SearchPicture& picture, const Colours& palette, const Options& options);

// The figures of two pages of palette indices (the picture's pixels, row
// after row) with a palette, against a picture of the same size: what a
// run's screen shows of the picture.
TAVIREN_API SeenFigures seen_on_pages(const SearchPicture& picture, const uint8_t* page0, const uint8_t* page1,
                                      const Colours& palette);

}  // namespace taviren
