// Reads the PNG files the viewer writes, for end-to-end tests: palette
// images as their indices, grey and RGB images as their samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace taviren::test {

struct PngImage {
  int width = 0;   // 0 when the file could not be read
  int height = 0;
  int channels = 0;                // 1 (indices or grey) or 3 (RGB)
  bool indexed = false;
  std::vector<uint8_t> pixels;     // rows packed
  std::vector<uint8_t> palette;    // red, green, blue per entry (indexed only)
};

PngImage read_png(const std::string& path);

}  // namespace taviren::test
