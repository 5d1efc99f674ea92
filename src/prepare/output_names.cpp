/*
 * Builds target paths by text alone, without touching the file system, and escapes names for
 * messages.
 */
#include "prepare/output_names.h"

namespace taviren::prepare {

std::string output_path(const std::string& input, const std::string& out_dir) {
  if (out_dir.empty()) return input;
  const size_t slash = input.rfind('/');
  const std::string base = slash == std::string::npos ? input : input.substr(slash + 1);
  // For example, photos/a.jpg with out or out/ gives out/a.jpg.
  return out_dir.back() == '/' ? out_dir + base : out_dir + "/" + base;
}

std::string shown(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      // Two digits, high half first: byte 0x1B gives 1 and 11, shown as \x1B.
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace taviren::prepare
