// The option values of the command line that the stages read, with the
// meaning of each; the driver fills them (driver/settings.h).
#pragma once

#include <cstdint>

namespace taviren {

struct Settings {
  int16_t left_offset;          // -o: picture column at the screen's left edge
  int16_t palette_source;       // -p: 0 .rgb file, 1..6 optimiser routine
  int16_t reduction_algorithm;  // -s: 0 high fidelity, other values high S/N
  int16_t output_file;          // -f: 1 writes the final palette as .rgb
  int16_t cutoff_rate;          // -v
  int16_t region_selection;     // -j
  int16_t error_limit;          // -e
  int16_t flicker_limit;        // -w
  int16_t chroma_weight;        // no option; always 1
  int16_t output_mode;          // -m: 0 colour, 1 mono, 2 half, 8 one-eighth
  int16_t detail_level;         // -i
  int16_t clear_mode;           // -c
};

}  // namespace taviren
