// Settings: defaults and the option parser.
#include "driver/settings.h"

#include <cctype>
#include <cstring>

#include "driver/run_state.h"

namespace taviren::driver {
namespace {

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The test each setting must pass after its value was read.
bool accepted(char letter, int16_t v) {
  switch (letter) {
    case 'm': return v == 0 || v == 1 || v == 2 || v == 8;
    case 'o': return true;
    case 'c': return v >= 0 && v <= 2;
    case 'p': return v >= 0 && v <= 6;
    case 's': return v >= 0 && v <= 2;
    case 'e': return v >= 0;
    case 'w': return v >= 0;
    case 'v': return v >= 0;
    case 'j': return v > 16;
    case 'f': return v >= 0 && v <= 1;
    default: return false;
  }
}

int16_t* setting_of(RunState& run, char letter) {
  Settings& s = run.settings;
  switch (letter) {
    case 'm': return &s.output_mode;
    case 'o': return &s.left_offset;
    case 'c': return &s.clear_mode;
    case 'p': return &s.palette_source;
    case 's': return &s.reduction_algorithm;
    case 'e': return &s.error_limit;
    case 'w': return &s.flicker_limit;
    case 'v': return &s.cutoff_rate;
    case 'j': return &s.region_selection;
    case 'f': return &s.output_file;
    case 'i': return &s.detail_level;
    default: return nullptr;
  }
}

}  // namespace

void init_settings(RunState& run) {
  reset_run_state(run);
  Settings& s = run.settings;
  s.output_mode = 0;
  s.detail_level = 1;
  s.clear_mode = 2;
  s.palette_source = 5;
  s.chroma_weight = 1;
  s.cutoff_rate = 2000;
  s.error_limit = 800;
  s.flicker_limit = 250;
  s.region_selection = 700;
}

bool scan_decimal(const char* text, int16_t& setting) {
  const char* p = text;
  while (is_c_space(*p)) ++p;
  if (*p == '\0') return false;  // end of input: the value is missing
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!std::isdigit(static_cast<unsigned char>(*p))) return true;  // no digit: unchanged
  // The digits accumulate in a 16-bit word, as the 16-bit int of the
  // original's C library did: a longer number wraps modulo 65536.
  uint16_t value = 0;
  while (std::isdigit(static_cast<unsigned char>(*p)))
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*p++ - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  setting = static_cast<int16_t>(value);
  return true;
}

ParsedArguments parse_arguments(RunState& run, int argc, char** argv) {
  if (argc < 2) return {ArgumentsResult::usage, nullptr};
  bool have_name = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // On MS-DOS '/' only ever began an option; here it also begins every
    // absolute path. No option of the viewer holds a second '/', so an
    // argument that does is a path.
    const bool dos_slash_option = arg[0] == '/' && std::strchr(arg + 1, '/') == nullptr;
    if (arg[0] == '-' || dos_slash_option) {
      const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(arg[1])));
      if (letter == '?') return {ArgumentsResult::usage, nullptr};
      int16_t* setting = arg[1] == '\0' ? nullptr : setting_of(run, letter);
      if (setting == nullptr) return {ArgumentsResult::invalid, arg};
      const bool present = scan_decimal(arg + 2, *setting);
      if (letter == 'i') {
        if (!present || *setting < 0) *setting = 1;
        continue;
      }
      if (!present || !accepted(letter, *setting)) return {ArgumentsResult::invalid, arg};
      continue;
    }
    // A name longer than the name buffers hold is refused like a second
    // name, rather than cut to a name that means another file.
    if (have_name || std::strlen(arg) > kMaxFileName - 4) return {ArgumentsResult::invalid, arg};
    std::strcpy(run.scratch.data(), arg);
    have_name = true;
  }
  if (!have_name && run.given_name) {
    const char* name = run.given_name->c_str();
    if (std::strlen(name) > kMaxFileName - 4) return {ArgumentsResult::invalid, name};
    std::strcpy(run.scratch.data(), name);
    have_name = true;
  }
  if (!have_name) return {ArgumentsResult::no_file_name, nullptr};
  return {ArgumentsResult::ok, nullptr};
}

}  // namespace taviren::driver
