// One whole run of the viewer on one picture, as the port makes it: a
// progressive or arithmetic-coded file converted first (unless
// --no-transcode says not to), the run's request from the
// host options, the run shown by the presenter, and its ending signal
// honoured.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host_observer.h"
#include "host/host_options.h"
#include "taviren/viewer.h"

namespace taviren::host {

struct Searched;

struct PictureRun {
  std::unique_ptr<Run> run;  // kept: the window shows its screen until the next is shown
  int exit_code = 0;
};

// Runs the viewer on its arguments (options, then the file's name); `first`
// tells whether the presenter starts with it or goes on to it from the run
// before. A file whose conversion is refused ends with its exit code and
// no run, as does one whose conversion Ctrl-C stopped (exit code 0).
PictureRun run_picture(const HostOptions& options, HostObserver& observer, const std::vector<std::string>& arguments,
                       bool first, const Searched* searched = nullptr);

// The palette --search finds for a file, searched ahead while another is
// shown, with the bytes it was searched on (the run then shows those).
struct Searched {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  std::optional<std::array<std::array<uint8_t, 3>, 16>> palette;
};

// Reads the file of the arguments and searches its palette as run_picture
// would; on any thread. Nothing when the file cannot be read or converting
// it first is asked for (the run then does everything itself).
Searched search_ahead(const HostOptions& options, const std::vector<std::string>& arguments);

}  // namespace taviren::host
