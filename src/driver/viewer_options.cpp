// The viewer's option parser and the rules of its eleven letters.
#include <array>
#include <cctype>

#include "jpeg/decode/input_buffer.h"
#include "taviren/options.h"

namespace taviren {
namespace {

static_assert(kMaxArgumentName == kScratchSize - 4, "a name and the \".jpg\" a run adds fill scratch");

constexpr int16_t kLowest = INT16_MIN;
constexpr int16_t kHighest = INT16_MAX;

constexpr std::array<OptionRule, 11> kRules{{
    {'m', &Options::output_mode, 0, 8},
    {'o', &Options::left_offset, kLowest, kHighest},
    {'c', &Options::clear_mode, 0, 2},
    {'p', &Options::palette_source, 0, 6},
    {'s', &Options::reduction_algorithm, 0, 2},
    {'e', &Options::error_limit, 0, kHighest},
    {'w', &Options::flicker_limit, 0, kHighest},
    {'v', &Options::cutoff_rate, 0, kHighest},
    {'j', &Options::region_selection, 17, kHighest},
    {'f', &Options::output_file, 0, 1},
    {'i', &Options::detail_level, kLowest, kHighest},
}};

bool is_c_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The C library's "%d" conversion of `text` into `value`: leading blanks
// and a sign are taken, reading stops at the first non-digit, and the value
// is kept when no digit is read. False when nothing at all follows (end of
// input), which makes the option's value missing.
bool scan_decimal(std::string_view text, int16_t& value) {
  size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  if (i == text.size()) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  if (i == text.size() || !is_digit(text[i])) return true;  // no digit: unchanged
  // The digits accumulate in a 16-bit word, as the 16-bit int of the
  // original's C library did: a longer number wraps modulo 65536.
  uint16_t digits = 0;
  while (i < text.size() && is_digit(text[i])) digits = static_cast<uint16_t>(digits * 10u + static_cast<unsigned>(text[i++] - '0'));
  if (negative) digits = static_cast<uint16_t>(0u - digits);
  value = static_cast<int16_t>(digits);
  return true;
}

const OptionRule* rule_of(char letter) {
  for (const OptionRule& rule : kRules)
    if (rule.letter == letter) return &rule;
  return nullptr;
}

}  // namespace

std::span<const OptionRule> option_rules() { return kRules; }

bool option_accepts(const OptionRule& rule, int16_t value) {
  if (rule.letter == 'm') return value == 0 || value == 1 || value == 2 || value == 8;
  return value >= rule.min && value <= rule.max;
}

bool is_viewer_option(std::string_view argument) {
  // On MS-DOS '/' only ever began an option; here it also begins every
  // absolute path. No option of the viewer holds a second '/', so an
  // argument that does is a path.
  return !argument.empty() &&
         (argument[0] == '-' || (argument[0] == '/' && argument.find('/', 1) == std::string_view::npos));
}

bool read_viewer_option(std::string_view argument, Options& options) {
  if (argument.size() < 2) return false;
  const OptionRule* rule = rule_of(static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1]))));
  if (rule == nullptr) return false;
  int16_t& value = options.*(rule->field);
  const bool present = scan_decimal(argument.substr(2), value);
  if (rule->letter == 'i') {
    if (!present || value < 0) value = 1;
    return true;
  }
  return present && option_accepts(*rule, value);
}

ParsedArguments parse_viewer_arguments(const std::vector<std::string>& arguments) {
  ParsedArguments out;
  if (arguments.empty()) {
    out.result = ArgumentsResult::usage;
    return out;
  }
  bool have_name = false;
  for (const std::string& given : arguments) {
    // An argument ends at its first NUL, as a command line's does.
    const std::string_view arg(given.c_str());
    if (is_viewer_option(arg)) {
      if (arg.size() >= 2 && arg[1] == '?') {
        out.result = ArgumentsResult::usage;
        return out;
      }
      if (!read_viewer_option(arg, out.options)) {
        out.result = ArgumentsResult::invalid;
        out.offending = std::string(arg);
        return out;
      }
      continue;
    }
    // A name longer than the name buffers hold is refused like a second
    // name, rather than cut to a name that means another file.
    if (have_name || arg.size() > kMaxArgumentName) {
      out.result = ArgumentsResult::invalid;
      out.offending = std::string(arg);
      return out;
    }
    out.file_name = std::string(arg);
    have_name = true;
  }
  out.result = have_name ? ArgumentsResult::ok : ArgumentsResult::no_file_name;
  return out;
}

int extension_dot(std::string_view name) {
  // A drive letter or a directory ends at ':' or '\' on MS-DOS; on Linux '/'
  // ends a directory as '\' did there, so a dot before it does not count
  // either (otherwise "pics.d/photo" would get its palette as "pics.rgb").
  int dot = -1;
  for (size_t i = 0; i < name.size() && name[i] != '\0'; ++i) {
    if (name[i] == '.') dot = static_cast<int>(i);
    if (name[i] == ':' || name[i] == '\\' || name[i] == '/') dot = -1;
  }
  return dot;
}

std::string refused_option(const Options& options) {
  for (const OptionRule& rule : kRules) {
    const int16_t value = options.*(rule.field);
    if (!option_accepts(rule, value)) return std::string{'-', rule.letter} + std::to_string(value);
  }
  return "";
}

}  // namespace taviren
