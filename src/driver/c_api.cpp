// The C API (taviren/taviren.h): one whole run on a state of its own, whose
// observer keeps what the viewer would print and write, so that nothing
// leaves the call but its result.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "taviren/screen_pixels.h"
#include "taviren/taviren.h"
#include "taviren/viewer.h"

struct taviren_result {
  int exit_code = 0;
  std::string messages;
  std::string explanation;
  bool picture_set_up = false;
  std::vector<unsigned char> pages[2];
  unsigned char palette[48] = {};
  std::vector<unsigned char> rgb_file;
  bool rgb_written = false;
};

namespace taviren {
namespace {

// Everything a run prints and writes, kept. A key wait ends at once and
// Ctrl-C is never pressed: a library call has no keyboard.
class KeptOutput final : public Observer {
 public:
  explicit KeptOutput(taviren_result& result) : result_(result) {}
  void message(std::string_view bytes) override { result_.messages.append(bytes); }
  // The command prints the bell before its final key wait.
  void bell() override { result_.messages += '\a'; }
  void explain(std::string_view line) override { result_.explanation.append("taviren: ").append(line).append("\n"); }
  bool write_file(const std::string&, std::string_view bytes) override {
    result_.rgb_file.assign(bytes.begin(), bytes.end());
    result_.rgb_written = true;
    return true;
  }

 private:
  taviren_result& result_;
};

// The port's options a call takes; false, with the line that says why,
// for any other.
bool take_port_option(std::string_view option, RunRequest& request, std::string& why) {
  if (option == "--fit") request.fit = Fit::shrink;
  else if (option == "--fit=grow") request.fit = Fit::grow;
  else if (option == "--orientation=ignore") request.apply_orientation = false;
  else if (option.substr(0, 7) == "--lang=") {
    if (!language_named(option.substr(7), request.language)) {
      why = "--lang must be ja or en";
      return false;
    }
  } else if (option.substr(0, 10) == "--threads=") {
    // Digits alone, as the command line takes it: strtol would take " 4"
    // and "+4" too.
    const std::string digits(option.substr(10));
    const bool decimal = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    const long n = decimal ? std::strtol(digits.c_str(), nullptr, 10) : 0;
    if (n < 1 || n > 64) {
      why = "--threads=N takes a number from 1 to 64";
      return false;
    }
    request.threads = static_cast<int>(n);
  } else {
    why = "taviren_show takes the viewer's options and --fit, --fit=grow, --orientation=ignore, --lang=ja|en and "
          "--threads=N";
    return false;
  }
  return true;
}

void keep_screen(const Run& run, taviren_result& result) {
  result.picture_set_up = run.picture_set_up();
  if (!result.picture_set_up) return;
  const DisplayModel& screen = run.screen();
  for (int p = 0; p < 2; ++p) {
    result.pages[p].resize(static_cast<size_t>(kScreenWidth) * kScreenHeight);
    screen_indices(screen, p, result.pages[p].data());
  }
  const PaletteColours colours = palette_colours(screen.palette);
  std::memcpy(result.palette, colours.data(), sizeof result.palette);
}

void show(taviren_result& result, const unsigned char* jpeg, size_t size, const char* const* options, int option_count,
          const unsigned char* rgb_file, size_t rgb_size) {
  RunRequest request;
  request.charset = Charset::utf8;
  bool named = false;
  for (int i = 0; i < option_count; ++i) {
    const char* given = options[i] != nullptr ? options[i] : "";
    const std::string_view option(given);
    if (option.substr(0, 2) == "--") {
      std::string why;
      if (!take_port_option(option, request, why)) {
        result.explanation = "taviren: " + why + "\n";
        result.exit_code = static_cast<int>(ExitCode::arguments);
        return;
      }
      continue;
    }
    named = named || !is_viewer_option(option);
    request.arguments.emplace_back(option);
  }
  if (jpeg != nullptr) {
    request.input = std::make_shared<const std::vector<uint8_t>>(jpeg, jpeg + size);
    if (!named) request.arguments.emplace_back("picture.jpg");
  }
  if (rgb_file != nullptr) request.rgb_input = std::make_shared<const std::vector<uint8_t>>(rgb_file, rgb_file + rgb_size);
  KeptOutput kept(result);
  Run run(std::move(request), kept);
  result.exit_code = run.run();
  keep_screen(run, result);
}

}  // namespace

const char* version() { return TAVIREN_VERSION_STRING; }

}  // namespace taviren

extern "C" {

taviren_result* taviren_show(const unsigned char* jpeg, size_t size, const char* const* options, int option_count,
                             const unsigned char* rgb_file, size_t rgb_size) {
  try {
    auto result = std::make_unique<taviren_result>();
    taviren::show(*result, jpeg, size, options, options == nullptr ? 0 : option_count, rgb_file, rgb_size);
    return result.release();
  } catch (...) {
    // Only memory can run out here (a run's own ends are caught inside it);
    // nothing may unwind into a C caller.
    return nullptr;
  }
}

int taviren_exit_code(const taviren_result* result) { return result != nullptr ? result->exit_code : -1; }

const unsigned char* taviren_page(const taviren_result* result, int page) {
  if (result == nullptr || !result->picture_set_up || (page != 0 && page != 1)) return nullptr;
  return result->pages[page].data();
}

const unsigned char* taviren_palette(const taviren_result* result) {
  return result != nullptr && result->picture_set_up ? result->palette : nullptr;
}

const char* taviren_messages(const taviren_result* result) { return result != nullptr ? result->messages.c_str() : ""; }

const char* taviren_explanation(const taviren_result* result) {
  return result != nullptr ? result->explanation.c_str() : "";
}

const unsigned char* taviren_rgb_file(const taviren_result* result, size_t* size) {
  const bool kept = result != nullptr && result->rgb_written;
  if (size != nullptr) *size = kept ? result->rgb_file.size() : 0;
  return kept ? result->rgb_file.data() : nullptr;
}

void taviren_free(taviren_result* result) { delete result; }

const char* taviren_version(void) { return TAVIREN_VERSION_STRING; }

}  // extern "C"
