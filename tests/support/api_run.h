// One run of the viewer through the core's API, on the calling thread: the
// messages as printed (the bell a byte of them, as the port prints it), the
// exit code and both pages as palette indices.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "taviren/viewer.h"

namespace taviren::test {

struct ApiOutcome {
  int exit_code = -1;
  std::string out;
  std::string explained;  // the English lines, each ended by a line feed
  std::vector<uint8_t> pages[2];  // empty when no picture was set up
  std::array<std::array<uint8_t, 3>, 16> palette{};  // hardware values, 0..15
  int passes = 0;                 // Run::passes
};

ApiOutcome run_through_api(const RunRequest& request);

}  // namespace taviren::test
