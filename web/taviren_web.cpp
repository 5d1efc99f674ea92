// The viewer in a browser's Web Worker: one exported call runs the core on
// the bytes of a picture, and the observer hands everything the page shows
// (messages, the screen as it grows, the palette file, how long a palette
// search took) to the worker's script through the callbacks it gave the
// module. Another tells the
// options' defaults and ranges, so that the page's form has them from the
// core rather than a copy.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "port/transcode.h"
#include "prepare/hint_placement.h"
#include "prepare/jpeg_layout.h"
#include "prepare/korva_segment.h"
#include "screen_images.h"
#include "taviren/options.h"
#include "taviren/search.h"
#include "taviren/viewer.h"

// The worker's script gives these as members of the module object.
EM_JS(void, post_message_bytes, (const char* bytes, size_t size), {
  Module.onMessage(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, post_explanation, (const char* bytes, size_t size), {
  Module.onExplain(UTF8ToString(bytes, size));
});
EM_JS(void, post_screen, (const uint8_t* page0, const uint8_t* page1, const uint8_t* mean, size_t image_bytes,
                          const uint8_t* colours, int picture_set_up),
      {
        Module.onScreen({
          pages: [HEAPU8.slice(page0, page0 + image_bytes), HEAPU8.slice(page1, page1 + image_bytes)],
          mean: HEAPU8.slice(mean, mean + image_bytes),
          colours: HEAPU8.slice(colours, colours + 48),
          pictureSetUp: picture_set_up != 0,
        });
      });
EM_JS(void, post_file, (const char* name, const char* bytes, size_t size), {
  Module.onFile(UTF8ToString(name), HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, post_hinted, (const char* bytes, size_t size), {
  Module.onHinted(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, post_search_time, (double seconds), {
  Module.onSearched(seconds);
});

namespace {

// The page redraws at most once per animation frame, so sending the screen
// more often than this only draws screens nobody sees.
constexpr double kScreenPostInterval_ms = 30.0;

class WorkerObserver final : public taviren::Observer {
 public:
  void watch(const taviren::Run& run) { run_ = &run; }

  void message(std::string_view bytes) override { post_message_bytes(bytes.data(), bytes.size()); }
  void explain(std::string_view line) override { post_explanation(line.data(), line.size()); }

  // Asked once per MCU row: the point where the screen may have grown.
  bool key_waiting() override {
    if (changed_ && emscripten_get_now() - last_post_ms_ >= kScreenPostInterval_ms) post();
    return false;
  }
  // Nobody can press a key in a worker: the final wait ends at once, and
  // the screen as the run leaves it follows straight after.
  void wait_key() override {}

  void display_changed(const taviren::DisplayModel&, taviren::DisplayChange change, int, int) override {
    // The page flips the pages itself on every animation frame.
    if (change != taviren::DisplayChange::page_shown) changed_ = true;
  }

  bool write_file(const std::string& name, std::string_view bytes) override {
    post_file(name.c_str(), bytes.data(), bytes.size());
    return true;
  }

  // Sends the screen as it stands: the run's last one is sent whatever
  // changed.
  void post() {
    // A screen that holds no picture (the run ended before setting it up,
    // or there was no run) shows black.
    const bool set_up = run_ != nullptr && run_->picture_set_up();
    if (set_up)
      taviren::web::draw_screen_images(run_->screen(), images_);
    else
      taviren::web::black_screen_images(images_);
    post_screen(images_.pages[0].data(), images_.pages[1].data(), images_.mean.data(), images_.mean.size(),
                &images_.colours[0][0], set_up ? 1 : 0);
    changed_ = false;
    last_post_ms_ = emscripten_get_now();
  }

 private:
  const taviren::Run* run_ = nullptr;
  taviren::web::ScreenImages images_;
  bool changed_ = false;
  double last_post_ms_ = 0;
};

// The picture with the palette it was shown with stored in it as a palette
// hint, as taviren-prepare writes it: the viewer then shows it in one pass,
// on a PC-9801 too. Only a colour run that ended well has a palette to keep.
// The page names it as it names every download.
void post_hinted_picture(const taviren::Run& run, const std::vector<uint8_t>& bytes, int16_t mode, int code) {
  if (code != 0 || !run.picture_set_up() || (mode != 0 && mode != 2)) return;
  const taviren::prepare::Layout layout = taviren::prepare::read_layout(bytes);
  if (!layout.problem.empty() || !layout.frame_seen) return;
  const std::vector<uint8_t> hint =
      taviren::prepare::hint_segment(taviren::prepare::HintKind::palette, run.palette(), "");
  const taviren::prepare::Placed placed = taviren::prepare::place_hint(bytes, layout, hint);
  post_hinted(reinterpret_cast<const char*>(placed.bytes.data()), placed.bytes.size());
}

}  // namespace

// The options' rules as JSON, for the page's form: for each letter, in the
// order taviren_web_run reads the values, its default (that of Options{}),
// its range and, where the range holds values a run refuses (-m), the
// values it accepts:
//   [{"letter":"m","default":0,"min":0,"max":8,"accepts":[0,1,2,8]}, ...]
// Built on the first call; the text stays the module's, the caller frees
// nothing.
extern "C" EMSCRIPTEN_KEEPALIVE const char* taviren_web_option_rules() {
  static const std::string json = [] {
    const taviren::Options defaults;
    std::string out = "[";
    for (const taviren::OptionRule& rule : taviren::option_rules()) {
      if (out.size() > 1) out += ',';
      out += "{\"letter\":\"";
      out += rule.letter;
      out += "\",\"default\":" + std::to_string(defaults.*(rule.field)) + ",\"min\":" + std::to_string(rule.min) +
             ",\"max\":" + std::to_string(rule.max);
      bool refuses = false;
      for (int v = rule.min; v <= rule.max && !refuses; ++v)
        refuses = !taviren::option_accepts(rule, static_cast<int16_t>(v));
      if (refuses) {
        std::string accepts;
        for (int v = rule.min; v <= rule.max; ++v) {
          if (!taviren::option_accepts(rule, static_cast<int16_t>(v))) continue;
          if (!accepts.empty()) accepts += ',';
          accepts += std::to_string(v);
        }
        out += ",\"accepts\":[" + accepts + "]";
      }
      out += '}';
    }
    return out + "]";
  }();
  return json.c_str();
}

// options holds a value for each of taviren::option_rules(), in its order;
// fit is 0 none, 1 shrink, 2 grow; language is that of the messages, as
// --lang takes it ("ja" or "en"); search, non-zero, is the native viewer's
// --search. Returns the viewer's exit code.
extern "C" EMSCRIPTEN_KEEPALIVE int taviren_web_run(const uint8_t* bytes, size_t size, const char* name,
                                                    const int16_t* options, int fit, int apply_orientation,
                                                    const char* language, int search) {
  taviren::RunRequest request;
  if (!taviren::language_named(language, request.language)) {
    const std::string line = std::string("--lang must be ja or en, not ") + language;
    post_explanation(line.data(), line.size());
    return static_cast<int>(taviren::ExitCode::arguments);
  }
  taviren::Options& o = request.options.emplace();
  const std::span<const taviren::OptionRule> rules = taviren::option_rules();
  for (size_t i = 0; i < rules.size(); ++i) o.*(rules[i].field) = options[i];
  request.file_name = name;
  // A progressive or arithmetic-coded file is converted to a baseline one
  // first, as the native viewer converts it and within the same bounds; a
  // file the conversion refuses ends with the native viewer's line and exit
  // code, before any run.
  WorkerObserver observer;
  taviren::port::Transcoded converted = taviren::port::transcode(bytes, size);
  if (converted.outcome == taviren::port::Transcoded::Outcome::refused) {
    observer.explain(taviren::port::refusal_line(name, converted));
    observer.post();
    return converted.exit_code;
  }
  const auto input = converted.outcome == taviren::port::Transcoded::Outcome::converted
                         ? std::make_shared<const std::vector<uint8_t>>(std::move(converted.bytes))
                         : std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
  request.input = input;
  request.charset = taviren::Charset::utf8;
  request.fit = fit == 2 ? taviren::Fit::grow : fit == 1 ? taviren::Fit::shrink : taviren::Fit::none;
  request.apply_orientation = apply_orientation != 0;
  // Display changes are told as they happen, so the page sees the screen
  // grow strip by strip.
  request.screen_watched = true;
  // The module has no threads, so the run and its search keep to the
  // request's one; the search's palette is the same on any number.
  request.search = search != 0;
  taviren::Run run(std::move(request), observer);
  observer.watch(run);
  const int code = run.run();
  observer.post();
  if (run.search().searched) post_search_time(run.search().seconds);
  post_hinted_picture(run, *input, o.output_mode, code);
  return code;
}
