// Where a picture scaled into the screen lies: its size on the 640x400
// screen, whose pixels on the 4:3 monitor are 5/6 as wide as they are tall,
// so that the picture keeps the shape it has with square pixels; and how the
// camera's orientation turns it.
#pragma once

#include <cstdint>

namespace taviren::display {

// What the caller asked for: the picture placed as the viewer places it, or
// scaled into the screen (and enlarged too when small, with grow); whether
// the orientation an Exif block gives is applied.
enum class FitMode : int16_t { none = 0, shrink = 1, grow = 2 };
struct FitRequest {
  FitMode mode = FitMode::none;
  bool apply_orientation = true;
};

struct FittedSize {
  int32_t width;
  int32_t height;
};

// The shown size of a w x h picture (both at least 1): as large as the
// screen allows with its shape kept, a 4:3 picture filling it; without grow,
// never more screen lines than the picture has rows. Each side is at least 1.
// Examples: 4000x3000 gives 640x400, 1920x1080 640x300, 3000x4000 360x400,
// 300x200 360x200 (640x356 with grow).
FittedSize fitted_size(int32_t w, int32_t h, bool grow);

// Where a picture that the screen holds lies when centred: to the line
// vertically, to the plane byte horizontally (the output writes whole
// bytes), so up to 7 columns left of the exact centre. Examples: 360x400
// lies at column 136, 640x300 at line 50, 100x100 at (264, 150).
struct ScreenPlace {
  int32_t left;
  int32_t top;
};
ScreenPlace centred_place(FittedSize shown);

// Exif orientations 5 to 8 turn the picture on its side: its rows become the
// screen's columns.
inline bool turns_sideways(int16_t orientation) { return orientation >= 5 && orientation <= 8; }

// The pixel of the stored picture (sw x sh, as decoded and scaled) that the
// shown picture has at (x, y), for orientation 1..8 as the Exif tag numbers
// them: 2 mirrors, 3 turns by 180 degrees, 4 flips, 5 transposes, 6 turns
// clockwise, 7 transposes the other way, 8 turns anticlockwise.
struct StoredPixel {
  int32_t column;
  int32_t row;
};
inline StoredPixel stored_pixel(int16_t orientation, int32_t sw, int32_t sh, int32_t x, int32_t y) {
  switch (orientation) {
    case 2: return {sw - 1 - x, y};
    case 3: return {sw - 1 - x, sh - 1 - y};
    case 4: return {x, sh - 1 - y};
    case 5: return {y, x};
    case 6: return {y, sh - 1 - x};
    case 7: return {sw - 1 - y, sh - 1 - x};
    case 8: return {sw - 1 - y, x};
    default: return {x, y};
  }
}

}  // namespace taviren::display
