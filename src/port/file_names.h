// The names the viewer forms from a picture's name, as the programs beside
// it must form them too: a name has an extension when its last dot comes
// after the last '/', ':' or '\' (a drive's and a DOS folder's end count as
// a folder's does), the stem is the name without it, and a name without one
// is opened with ".jpg" added.
#pragma once

#include <string>

namespace taviren::port {

bool has_extension(const std::string& name);
// What follows the extension's dot, "" when there is none.
std::string extension(const std::string& name);
// The name without its extension.
std::string name_stem(const std::string& name);
// The file the viewer opens for the name it is given.
std::string opened_name(const std::string& name);
// The palette file beside a picture (-f1 writes it, -p0 reads it).
std::string palette_file_name(const std::string& picture);

}  // namespace taviren::port
