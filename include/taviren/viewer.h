// The viewer's core as a library: one run of the viewer is one object, made
// from its settings, its input and an observer, and run to its exit code.
// Runs share nothing, so several may live side by side in one process, each
// on a thread of its own.
//
//   taviren::Observer& out = ...;               // messages, keys, screen
//   taviren::RunRequest request;
//   request.arguments = {"-m1", "photo.jpg"};   // the viewer's own options,
//   // or: request.options = taviren::Options{}; request.file_name = "photo.jpg";
//   request.charset = taviren::Charset::utf8;
//   request.language = taviren::Language::en;   // or the viewer's own Japanese
//   taviren::Run run(request, out);
//   const int code = run.run();                 // 0..4, as the viewer exits
//   const taviren::DisplayModel& screen = run.screen();
//
// The run reads the file named by its arguments, or the bytes of
// RunRequest::input when they are given (the name is then only shown and
// used to form the .rgb file's name). Everything it would print reaches
// Observer::message; it waits for keys through Observer::wait_key.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "taviren/export.h"
#include "taviren/version.h"
#include "taviren/options.h"
#include "taviren/screen.h"

namespace taviren {

struct RunState;
struct RunSearch;

// The charset of the messages: the viewer's own Shift-JIS bytes, or UTF-8.
enum class Charset { sjis, utf8 };

// The language of the messages: the viewer's own Japanese, or English, which
// says the same in the same lines with the same numbers. English messages
// are plain ASCII, so they are the same bytes in either charset; text from
// the file and file names are passed on as in Japanese.
enum class Language { ja, en };

// The language a name gives ("ja", "en", as --lang spells them), or false
// for any other name.
TAVIREN_API bool language_named(std::string_view name, Language& language);

// What a converted strip holds.
enum class StripContent { rgb, grey, eighth_grey };

// One MCU row of the decoded picture, as the displaying pass converted it,
// before colour reduction. Valid during Observer::strip_converted only.
struct StripView {
  StripContent content;
  int y0;              // picture line of the strip's first row (full size, also for eighth_grey)
  int image_width;     // of the picture
  int image_height;
  int rows;            // rows the strip holds (8 * the largest vertical sampling factor)
  int max_v_sampling;  // the picture's largest vertical sampling factor
  // Row i (0 .. rows - 1) of plane p (0..2: red, green, blue, or grey in
  // plane 0); for eighth_grey, row i holds one-eighth-size samples.
  const uint8_t* const* row_pointers[3];
};

// What a run produces, told as it happens, on the thread that runs it. Every
// member has a default that does nothing, so an observer names only what it
// needs.
class TAVIREN_API Observer {
 public:
  virtual ~Observer() = default;
  // Bytes of standard output: the viewer's messages in the run's charset.
  virtual void message(std::string_view bytes);
  // The console-status poll: is a key waiting? Asked once per MCU row, and
  // where the run empties the key buffer before its final wait.
  virtual bool key_waiting();
  // Waits for one key, without echo.
  virtual void wait_key();
  // The bell before the final key wait.
  virtual void bell();
  // Whether Ctrl-C was pressed since last asked. Asked at every console
  // poll, file read and key wait; a true answer ends the run with exit code 0
  // as the viewer ends on Ctrl-C.
  virtual bool take_break();
  // The screen changed (see DisplayChange for a and b). From the run's own
  // thread, except page_shown, which Run::frame_tick reports from its caller.
  virtual void display_changed(const DisplayModel& screen, DisplayChange change, int a, int b);
  // Whether strip_converted is wanted. Asked once when the run starts; a
  // run that tells strips decodes every column of the picture.
  virtual bool wants_strips();
  virtual void strip_converted(const StripView& strip);
  // Writes a file the run makes (the palette file of -f1): all of `bytes` as
  // the file `name`. False when it could not be written (the observer says
  // why); the run then ends as the viewer ends when it cannot create the
  // file, with exit code 3. The default writes nothing and returns false.
  virtual bool write_file(const std::string& name, std::string_view bytes);
  // A line in English for standard error, beside the viewer's own messages:
  // why the run refuses something the viewer has no message for.
  virtual void explain(std::string_view line);
};

// Where the picture goes on the screen: as the viewer places it (from the
// top left, scrolling when it is taller than the screen), or scaled into the
// screen before colour reduction, keeping the shape it has with square
// pixels on the 4:3 monitor, centred; with grow a small picture is enlarged
// to the screen too.
enum class Fit { none, shrink, grow };

// The inner loops a run runs: the fastest this build and processor have, or
// a lower level asked for, so that the plain and the vector code can be run
// on one machine. A level the processor lacks gives the best it has. Every
// level gives the same bytes.
enum class Kernels { best, plain, sse2, avx2 };

// The level a name gives ("plain", "sse2", "avx2"; "" is best), or false for
// any other name.
TAVIREN_API bool kernels_named(std::string_view name, Kernels& kernels);

struct RunRequest {
  // The viewer's own arguments (options with - or /, then the file name), as
  // on its command line without the program name...
  std::vector<std::string> arguments;
  // ...or, when set, the options already parsed and the file's name (a name
  // whatever its first character); the arguments are then not read.
  std::optional<Options> options;
  std::string file_name;
  Charset charset = Charset::sjis;
  Language language = Language::ja;
  // Whether text that comes from the JPEG file (comments, palette-hint text)
  // is shown with its control characters made visible: ESC as ^[, DEL as
  // ^?, in UTF-8 also U+0080..U+009F as <U+0080>..<U+009F>; tab, line feed
  // and CR before a line feed stay. Set it when the messages go to a
  // terminal, which would act on an escape sequence of the file (retitle
  // the window, clear the screen, write the clipboard). Unset, the text is
  // printed byte for byte. The viewer's own messages are never changed.
  bool escape_file_text = false;
  // The picture's bytes, read instead of the named file when set.
  std::shared_ptr<const std::vector<uint8_t>> input;
  // The bytes of the palette file that -p0 reads, instead of the .rgb file
  // beside the picture when set (fewer than 48 are a short file).
  std::shared_ptr<const std::vector<uint8_t>> rgb_input;
  // Whether the observer shows the screen from a thread of its own
  // (display_changed then matters as it happens, and every store to the
  // screen's planes is atomic).
  bool screen_watched = false;
  // Fit other than none scales the picture into the screen; the report lines
  // keep the file's own size. The orientation of the file's Exif block is
  // then applied unless apply_orientation is false.
  Fit fit = Fit::none;
  bool apply_orientation = true;
  // Threads the passes may use. With more than one, the next MCU rows are
  // decoded on threads of their own while the run's thread draws: several
  // at once from the prescan's map of the scan, from the restart markers
  // where every row begins an interval, or, for a picture of a megapixel and
  // more, from the scan read in pieces on all the threads (which also counts
  // the prescan's histogram), else one reading the rows in order. The
  // messages, the screen and the exit code are those of one thread, and
  // every observer call still comes from the run's thread.
  int threads = 1;
  Kernels kernels = Kernels::best;
  // --search: the palette the prescan's routine chose is then searched
  // (taviren/search.h), on the picture as the screen shows it, and the
  // picture is shown with the searched palette. The picture is read once
  // more for that between the prescan and the displaying pass, on `threads`
  // threads, and the search draws its candidates on as many. A run whose
  // palette needs no prescan (a palette hint, -p0, -m1, -m8, a grey
  // picture) shows what it shows without, and tells so through
  // Observer::explain.
  bool search = false;
  // The palette a search gave before for the same input and options, as
  // search_for_run gives it: the run shows it without searching again (a
  // slideshow searches the next picture while one is shown).
  std::optional<std::array<std::array<uint8_t, 3>, 16>> searched_palette;
};

class TAVIREN_API Run {
 public:
  Run(RunRequest request, Observer& observer);
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Runs the viewer once and returns its exit code.
  int run();

  // The screen as the run left it (or as it is now, from the observer).
  const DisplayModel& screen() const;
  // The name of the JPEG file as the run formed it ("" before it did).
  const char* file_name() const;
  // Whether the picture display was set up: only then do the pages hold a
  // picture.
  bool picture_set_up() const;
  // How many times the run read the picture: 1, or 2 when a prescan chose
  // the palette before the displaying pass, 3 when it was read once more to
  // search the palette (0 when it ended before reading).
  int passes() const;
  // The picture's size and number of components as its frame header gave
  // them (zeros before the run read one).
  struct Frame {
    int width = 0;
    int height = 0;
    int components = 0;
  };
  Frame frame() const;
  // The mode the run draws in: -m as the run read it, or monochrome where
  // the file's palette hint asks for it; the picture's size on the screen
  // follows from it and frame() (half size, one eighth).
  OutputMode output_mode() const;
  // The 16 palette colours (8-bit red, green, blue) the run ended with: the
  // colours its pseudo colours were made from; the hardware palette of
  // screen() holds each divided by 16.
  std::array<std::array<uint8_t, 3>, 16> palette() const;
  // What the search of a run with RunRequest::search found and how long it
  // took (taviren/search.h); RunSearch::searched is false when it did not
  // search.
  const RunSearch& search() const;
  // The frame tick of the page flip: shows the other page once the flip is
  // installed. Safe from any thread while run() runs.
  void frame_tick();

  // Print the banner line and the usage text as the viewer does, through an
  // observer.
  static void print_banner(Observer& observer, Charset charset, Language language = Language::ja);
  static void print_usage(Observer& observer, Charset charset, Language language = Language::ja);

 private:
  friend bool search_for_run(RunRequest request, std::array<std::array<uint8_t, 3>, 16>& palette);
  std::unique_ptr<RunState> state_;
};

}  // namespace taviren
