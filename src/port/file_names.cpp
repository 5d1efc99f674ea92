#include "port/file_names.h"

namespace taviren::port {

bool has_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && name.find_first_of("/:\\", dot) == std::string::npos;
}

std::string extension(const std::string& name) { return has_extension(name) ? name.substr(name.rfind('.') + 1) : ""; }

std::string name_stem(const std::string& name) { return has_extension(name) ? name.substr(0, name.rfind('.')) : name; }

std::string opened_name(const std::string& name) { return has_extension(name) ? name : name + ".jpg"; }

std::string palette_file_name(const std::string& picture) { return name_stem(picture) + ".rgb"; }

}  // namespace taviren::port
