// The one thing read from an Exif block: the orientation the camera was held
// in (tag 0x0112 of the first image directory).
#pragma once

#include <cstddef>
#include <cstdint>

namespace taviren::jpeg {

// The orientation 1..8 that an APP1 payload (its bytes after the length)
// gives, or 0 when it is no Exif block, is cut short, or holds no valid
// orientation. Nothing in the block is trusted: every offset and count is
// checked against the bytes there are.
int16_t exif_orientation(const uint8_t* payload, size_t size);

}  // namespace taviren::jpeg
