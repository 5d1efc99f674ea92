// RGB images for the tests of the presenters: the PNG files the viewer
// writes, read back, and the comparisons of a window's capture with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/desktop.h"

namespace taviren::test {

// Reads a PNG (palette, grey or RGB) as RGB; width 0 when it cannot.
Capture read_png_rgb(const std::string& path);

// The largest difference of one component between two images of the same
// size after both are averaged over blocks: image a in blocks of bw x bh,
// image b in blocks of the same count (so b may be a scaled copy of a).
// Block averages take out what scaling with filtering does to single pixels
// and to dithering. Returns 255 when the sizes do not divide.
int block_difference(const Capture& a, int bw, int bh, const Capture& b);

}  // namespace taviren::test
