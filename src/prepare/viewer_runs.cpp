#include "prepare/viewer_runs.h"

namespace taviren::prepare {
namespace {

// A run without a screen or keys: its messages are kept (the text hint is
// checked in them), its English line of a failure too.
class QuietObserver final : public Observer {
 public:
  QuietObserver(const std::atomic<bool>& stop, SearchPicture* decoded) : stop_(stop), decoded_(decoded) {}
  void message(std::string_view bytes) override { messages.append(bytes); }
  bool take_break() override { return stop_.load(std::memory_order_relaxed); }
  void explain(std::string_view line) override { explanation.assign(line); }
  bool wants_strips() override { return decoded_ != nullptr; }
  void strip_converted(const StripView& s) override {
    if (s.content != StripContent::rgb) {
      grey = true;
      return;
    }
    SearchPicture& d = *decoded_;
    if (d.rgb.empty()) {
      d.width = s.image_width;
      d.height = s.image_height;
      d.rgb.resize(static_cast<size_t>(d.width) * d.height * 3);
    }
    for (int i = 0; i < s.rows && s.y0 + i < d.height; ++i) {
      uint8_t* out = &d.rgb[static_cast<size_t>(s.y0 + i) * d.width * 3];
      for (int x = 0; x < d.width; ++x)
        for (size_t c = 0; c < 3; ++c) out[3 * x + c] = s.row_pointers[c][i][x];
    }
  }
  std::string messages;
  std::string explanation;
  bool grey = false;

 private:
  const std::atomic<bool>& stop_;
  SearchPicture* decoded_;
};

struct Ran {
  int exit_code;
  int passes;
  bool picture;
  Palette16 palette;
  std::string messages;
  std::string explanation;
  bool grey;
};

// The runs that only choose a palette or read a file print in the viewer's
// own language; their messages are not read.
Ran run_viewer(const SharedBytes& bytes, const std::string& name, Options options, const std::atomic<bool>& stop,
               SearchPicture* decoded = nullptr, Language language = Language::ja) {
  options.detail_level = 0;  // the short lines only, and no key wait
  RunRequest request;
  request.options = options;
  request.file_name = name;
  request.input = bytes;
  request.charset = Charset::sjis;  // file text byte for byte, as written
  request.language = language;
  QuietObserver observer(stop, decoded);
  Run run(request, observer);
  Ran r{};
  r.exit_code = run.run();
  r.passes = run.passes();
  r.picture = run.picture_set_up();
  r.palette = run.palette();
  r.messages = std::move(observer.messages);
  r.explanation = std::move(observer.explanation);
  r.grey = observer.grey;
  return r;
}

// Why a run that should have shown the picture did not.
ViewerOutcome refusal(const Ran& r, const std::atomic<bool>& stop) {
  ViewerOutcome o;
  if (r.exit_code == 0 && stop.load()) {
    o.interrupted = true;
    o.reason = "interrupted";
  } else if (r.exit_code != 0) {
    o.reason = !r.explanation.empty() ? r.explanation
                                      : "the viewer cannot read it (exit code " + std::to_string(r.exit_code) + ")";
  } else {
    // Exit code 0 without a picture: the optimiser's refusal of a picture
    // of too many colours, or a file without picture data.
    o.reason = "the viewer shows no picture for it (too many colours for its palette optimiser at these -v and -j, "
               "or no picture data; --hint=mono16 shows it in grey)";
  }
  return o;
}

Palette16 grey_ramp() {
  Palette16 p{};
  for (size_t i = 0; i < 16; ++i) p[i] = {uint8_t(17 * i), uint8_t(17 * i), uint8_t(17 * i)};
  return p;
}

// A run that showed the picture, with the palette it showed it with; else
// why it did not.
ViewerOutcome shown(const Ran& r, const std::atomic<bool>& stop) {
  if (r.exit_code != 0 || !r.picture || stop.load()) return refusal(r, stop);
  ViewerOutcome o;
  o.ok = true;
  o.palette = r.palette;
  return o;
}

// The viewer's short note of a text hint, in Shift-JIS: "ＫＯＲＶＡ = " and the
// text; in English "KORVA = " and the text.
constexpr char kTextNote[] = "\x82j\x82n\x82q\x82u\x82` = ";
constexpr char kEnglishTextNote[] = "KORVA = ";

}  // namespace

ViewerOutcome viewer_palette(const SharedBytes& bytes, const std::string& name, const Options& options,
                             const std::atomic<bool>& stop) {
  return shown(run_viewer(bytes, name, options, stop), stop);
}

BuiltinPalettes builtin_palettes(const SharedBytes& bytes, const std::string& name, const Options& given,
                                 const std::atomic<bool>& stop) {
  BuiltinPalettes b;
  Options options = given;
  for (int16_t routine = 1; routine <= 6; ++routine) {
    options.palette_source = routine;
    const Ran r = run_viewer(bytes, name, options, stop, routine == 1 ? &b.picture : nullptr);
    if (r.exit_code != 0 || !r.picture || stop.load()) {
      b.outcome = refusal(r, stop);
      return b;
    }
    b.palettes[static_cast<size_t>(routine - 1)] = r.palette;
    if (routine == 1 && r.grey) {
      b.grey = true;
      break;
    }
  }
  b.outcome.ok = true;
  return b;
}

ViewerOutcome check_hint(const SharedBytes& bytes, const std::string& name, const Options& given, Language language,
                         HintKind kind, const Palette16& palette, const std::string& text,
                         const std::atomic<bool>& stop) {
  Options options = given;
  // The hint replaces the .rgb file's palette; the check does not need one.
  if (options.palette_source == 0) options.palette_source = 5;
  // A text is shown whatever the picture becomes: in grey no optimiser can
  // refuse the picture.
  if (kind == HintKind::text) options.output_mode = 1;
  const Ran r = run_viewer(bytes, name, options, stop, nullptr, language);
  ViewerOutcome o = shown(r, stop);
  if (!o.ok) return o;
  switch (kind) {
    case HintKind::palette:
    case HintKind::pairs:
      if (r.passes != 1) o.reason = "the viewer does not take the written hint: it still chooses a palette itself";
      else if (r.palette != palette) o.reason = "the viewer takes another palette from the written hint";
      break;
    case HintKind::mono16:
    case HintKind::mono256:
      if (r.passes != 1 || r.palette != grey_ramp())
        o.reason = "the viewer does not show the file in grey in one pass";
      break;
    case HintKind::text:
      if (r.messages.find((language == Language::en ? kEnglishTextNote : kTextNote) + text + "\n") ==
          std::string::npos)
        o.reason = "the viewer does not show the written text";
      break;
  }
  o.ok = o.reason.empty();
  return o;
}

ViewerOutcome check_plain(const SharedBytes& bytes, const std::string& name, const Options& options,
                          const std::atomic<bool>& stop) {
  // In grey: the whole file is read, and no optimiser can refuse it.
  Options o = options;
  o.output_mode = 1;
  if (o.palette_source == 0) o.palette_source = 5;
  return shown(run_viewer(bytes, name, o, stop), stop);
}

}  // namespace taviren::prepare
