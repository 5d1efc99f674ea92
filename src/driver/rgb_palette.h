// The .rgb palette file beside the picture: 48 bytes of 4-bit components.
#pragma once

namespace taviren::driver {

// Forms the .rgb name from file_name into scratch.
void form_rgb_name();
void read_rgb_palette();
void write_rgb_palette();

}  // namespace taviren::driver
