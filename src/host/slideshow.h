// --slideshow: the files named (a folder standing for its .jpg and .jpeg
// files), each a whole run of the viewer, paged through with the keys of an
// image viewer; and the files dropped on the window, shown next.
#pragma once

#include <string>
#include <vector>

#include "host/host_observer.h"
#include "host/host_options.h"
#include "host/picture_run.h"

namespace taviren::host {

// The files of the show: each name as it is, a folder as its .jpg and .jpeg
// files (any case) in byte order of their names.
std::vector<std::string> show_files(const std::vector<std::string>& names);

// Shows the files in order: a run of each, with the viewer's options. Next
// goes on (past the last file the show ends), previous goes back (not
// before the first), quit ends it. A file that fails says so and the show
// goes on once a key or the time says so. The exit code is the highest any
// file ended with, 0 when the user quits early (quit, Ctrl-C, closing the
// window). A single run (not a slideshow) goes on here when a file is
// dropped on its window, with that one file. `first`: the show's first run
// is the presenter's first. `shown` holds the run on the screen, before and
// after: the window shows it until the process ends, so the caller keeps it
// until it has left presenting.
int run_show(const HostOptions& options, HostObserver& observer, const std::vector<std::string>& viewer_options,
             std::vector<std::string> files, bool first, PictureRun& shown);

}  // namespace taviren::host
