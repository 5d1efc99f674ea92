// Where a prepared file goes, and how a name is shown.
#pragma once

#include <string>

namespace taviren::prepare {

// DIR/NAME for --out=DIR (NAME the input's last part), the input itself for
// --in-place (out_dir "").
std::string output_path(const std::string& input, const std::string& out_dir);

// A name as it may go to a terminal: control bytes as \xNN, so that a file
// name cannot drive the terminal; every other byte (UTF-8 or not) as it is.
std::string shown(const std::string& name);

}  // namespace taviren::prepare
