// The English line on standard error that says why a run failed: what
// happened to which file, the operating system's reason where there is one,
// and what to do where something can be done. The viewer's own Japanese
// message on standard output stays as it is.
#pragma once

#include <string>

#include "common/end_run.h"

namespace taviren {

struct RunState;

// The line for a failure of the run ("" for none), from the failure and
// the run as the failure left it.
std::string explain_failure(const RunState& run, const Failure& failure);

// The line for a picture's name that names a folder: what shows the
// pictures in it. "" when the name is no folder.
std::string folder_explanation(const std::string& given);

// What the first bytes of a file that is no JPEG say it is ("a PNG
// picture"), or "" when they say nothing known.
std::string kind_of_file(const unsigned char* bytes, size_t size);

}  // namespace taviren
