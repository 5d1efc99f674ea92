// A decoded picture as red, green and blue bytes, row after row, and the
// reduced copy of it that a palette search scores its candidates on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace taviren::prepare {

struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

// Each pixel the rounded mean of a factor x factor square (the squares at
// the right and bottom edges as far as the picture goes).
RgbPicture reduced(const RgbPicture& picture, int factor);

}  // namespace taviren::prepare
