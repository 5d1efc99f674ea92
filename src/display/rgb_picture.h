// A decoded picture as red, green and blue bytes, row after row: what a
// palette search judges its candidates on, kept by a run that searches
// (reduced to the screen as it is decoded), and its reduction by a whole
// factor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace taviren::display {

struct RgbPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// Each pixel the rounded mean of a factor x factor square (the squares at
// the right and bottom edges as far as the picture goes).
RgbPicture reduced(const RgbPicture& picture, int32_t factor);

// The smallest whole factor that brings the picture into the screen's
// 640 x 400 pixels (1 when it fits already): a picture larger than the
// screen is judged whole, at the size that fits it.
int32_t screen_factor(int32_t width, int32_t height);

}  // namespace taviren::display
