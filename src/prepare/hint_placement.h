// A file's bytes with its palette hints taken out and, where one is given,
// the new hint put in: right after SOI and the APP0 segments that follow it
// (where JFIF and its extensions belong), before everything else and so
// before the frame header, where the viewer reads it in its first pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "prepare/jpeg_layout.h"

namespace taviren::prepare {

struct Placed {
  std::vector<uint8_t> bytes;
  // One line for each APP9 segment dropped because the viewer cannot use it.
  std::vector<std::string> notes;
};

// Every KORVA segment goes, and every APP9 segment that the viewer would
// refuse; every other byte stays as it was. `hint` empty puts nothing in.
Placed place_hint(const std::vector<uint8_t>& input, const Layout& layout, const std::vector<uint8_t>& hint);

}  // namespace taviren::prepare
