// A picture drawn as the viewer's displaying pass draws a decoded colour
// picture, without a file: the pseudo-colour tables, the pair look-up and
// the error diffusion of the viewer itself, made from a palette that the
// caller gives, at the -e, -w and -s of the options, at full size. A tool
// that searches for a palette scores each candidate with it.
//
//   taviren::PairScreen screen(options);
//   screen.draw(rgb, width, height, palette);   // rows of width * 3 bytes
//   screen.page(0)[y * width + x];              // palette index on page 0
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "taviren/export.h"
#include "taviren/viewer.h"

namespace taviren {

struct RunState;

class TAVIREN_API PairScreen {
 public:
  // Of the options, error_limit, flicker_limit and reduction_algorithm count.
  explicit PairScreen(const Options& options);
  ~PairScreen();
  PairScreen(const PairScreen&) = delete;
  PairScreen& operator=(const PairScreen&) = delete;

  // Draws a picture of at most 640 x 400 pixels, red, green and blue bytes
  // row after row, with the palette's 8-bit colours; false (nothing drawn)
  // when the size does not fit the screen.
  bool draw(const uint8_t* rgb, int width, int height, const std::array<std::array<uint8_t, 3>, 16>& palette);
  // The palette index of each picture pixel on page 0 or 1, row after row,
  // as the last draw left them.
  const std::vector<uint8_t>& page(int p) const { return pages_[p]; }

 private:
  Observer quiet_;  // nothing here prints or waits; the console still wants someone to tell
  std::unique_ptr<RunState> state_;
  std::vector<uint8_t> pages_[2];
};

}  // namespace taviren
