#include "port/file_names.h"

#include "taviren/options.h"

namespace taviren::port {

// The viewer's own rule, so that a program beside it names what it names.
bool has_extension(const std::string& name) { return extension_dot(name) >= 0; }

std::string extension(const std::string& name) {
  const int dot = extension_dot(name);
  return dot >= 0 ? name.substr(static_cast<size_t>(dot) + 1) : "";
}

std::string name_stem(const std::string& name) {
  const int dot = extension_dot(name);
  return dot >= 0 ? name.substr(0, static_cast<size_t>(dot)) : name;
}

std::string opened_name(const std::string& name) { return has_extension(name) ? name : name + ".jpg"; }

std::string palette_file_name(const std::string& picture) { return name_stem(picture) + ".rgb"; }

}  // namespace taviren::port
