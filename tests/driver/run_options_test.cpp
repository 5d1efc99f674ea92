// A run made from options already parsed: each field does what its option
// letter does on the command line, which is something a default run does
// not do; values out of range are refused with the message that names the
// option as written; and the file name is a name whatever its first
// character.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/run_outputs.h"
#include "taviren/screen_pixels.h"
#include "support/api_run.h"
#include "support/in_process_run.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

using test::ApiOutcome;
using test::run_through_api;

// What a run leaves behind: its messages (the bell a byte of them), exit
// code, how often each kind of screen change was told, the pages and
// palette at its end, and the palette file beside the picture afterwards
// (-p0 reads it, -f1 writes it).
struct Result {
  int exit_code = -1;
  std::string out;
  std::map<DisplayChange, int> changes;
  std::vector<uint8_t> pages[2];
  std::array<std::array<uint8_t, 3>, 16> palette{};
  std::vector<uint8_t> palette_file;
};

class Recorder final : public Observer {
 public:
  explicit Recorder(Result& r) : r_(r) {}
  void message(std::string_view bytes) override { r_.out.append(bytes); }
  void bell() override { r_.out += '\a'; }
  void display_changed(const DisplayModel&, DisplayChange change, int, int) override { ++r_.changes[change]; }
  bool write_file(const std::string& name, std::string_view bytes) override { return host::write_run_file(name, bytes); }

 private:
  Result& r_;
};

testing::AssertionResult same(const Result& a, const Result& b) {
  if (a.exit_code != b.exit_code) return testing::AssertionFailure() << "exit codes " << a.exit_code << " and " << b.exit_code;
  if (a.out != b.out) return testing::AssertionFailure() << "messages\n" << a.out << "\nand\n" << b.out;
  if (a.changes != b.changes) return testing::AssertionFailure() << "screen changes";
  for (int page = 0; page < 2; ++page)
    if (a.pages[page] != b.pages[page]) return testing::AssertionFailure() << "page " << page;
  if (a.palette != b.palette) return testing::AssertionFailure() << "hardware palettes";
  if (a.palette_file != b.palette_file) return testing::AssertionFailure() << "palette files";
  return testing::AssertionSuccess();
}

// A fixed palette of 16 colours for -p0, put back before every run.
std::vector<uint8_t> palette_for_p0() {
  std::vector<uint8_t> rgb(48);
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 7 + i / 3) % 16);
  return rgb;
}

Result run_on(const test::TempDir& dir, RunRequest request) {
  dir.write("picture.rgb", palette_for_p0());
  Result r;
  Recorder recorder(r);
  request.screen_watched = true;
  Run run(std::move(request), recorder);
  r.exit_code = run.run();
  if (run.picture_set_up()) {
    r.palette = run.screen().palette;
    for (int page = 0; page < 2; ++page) {
      r.pages[page].resize(kScreenWidth * kScreenHeight);
      screen_indices(run.screen(), page, r.pages[page].data());
    }
  }
  r.palette_file = test::read_file(dir.file("picture.rgb"));
  return r;
}

Result with_arguments(const test::TempDir& dir, std::vector<std::string> arguments) {
  RunRequest request;
  arguments.push_back(dir.file("picture.jpg"));
  request.arguments = arguments;
  return run_on(dir, std::move(request));
}

Result with_options(const test::TempDir& dir, const Options& options) {
  RunRequest request;
  request.options = options;
  request.file_name = dir.file("picture.jpg");
  return run_on(dir, std::move(request));
}

// Every field of Options, each set to a value that changes what a run of
// this picture shows, prints or writes, and the values out of range that
// the command line refuses. Given as options, each must do what the same
// value does as an argument, and that must be something: a field that
// reached the run under another letter, or not at all, would leave the run
// as the defaults leave it, or refuse what it should not.
TEST(RunOptions, EachFieldDoesWhatItsArgumentDoes) {
  const test::TempDir dir;
  test::JpegRecipe recipe;
  // Wider than the screen, so that -o moves the picture; the default pixels
  // have more colours than 16, so that the palette options matter.
  recipe.width = 720;
  recipe.height = 96;
  dir.write("picture.jpg", test::make_jpeg(recipe));

  using Set = void (*)(Options&);
  struct Case {
    const char* argument;  // as the command line writes the value
    Set set;
    bool refused;
  };
  const Case cases[] = {
      {"-m1", [](Options& o) { o.output_mode = 1; }, false},
      {"-m2", [](Options& o) { o.output_mode = 2; }, false},
      {"-m8", [](Options& o) { o.output_mode = 8; }, false},
      {"-o40", [](Options& o) { o.left_offset = 40; }, false},
      {"-c0", [](Options& o) { o.clear_mode = 0; }, false},
      {"-p0", [](Options& o) { o.palette_source = 0; }, false},
      {"-p1", [](Options& o) { o.palette_source = 1; }, false},
      {"-s1", [](Options& o) { o.reduction_algorithm = 1; }, false},
      {"-s2", [](Options& o) { o.reduction_algorithm = 2; }, false},
      {"-e0", [](Options& o) { o.error_limit = 0; }, false},
      {"-w0", [](Options& o) { o.flicker_limit = 0; }, false},
      {"-v0", [](Options& o) { o.cutoff_rate = 0; }, false},
      {"-j17", [](Options& o) { o.region_selection = 17; }, false},
      {"-f1", [](Options& o) { o.output_file = 1; }, false},
      {"-i0", [](Options& o) { o.detail_level = 0; }, false},
      {"-i3", [](Options& o) { o.detail_level = 3; }, false},
      {"-m3", [](Options& o) { o.output_mode = 3; }, true},
      {"-c3", [](Options& o) { o.clear_mode = 3; }, true},
      {"-p7", [](Options& o) { o.palette_source = 7; }, true},
      {"-s3", [](Options& o) { o.reduction_algorithm = 3; }, true},
      {"-e-1", [](Options& o) { o.error_limit = -1; }, true},
      {"-w-1", [](Options& o) { o.flicker_limit = -1; }, true},
      {"-v-1", [](Options& o) { o.cutoff_rate = -1; }, true},
      {"-j16", [](Options& o) { o.region_selection = 16; }, true},
      {"-f2", [](Options& o) { o.output_file = 2; }, true},
  };

  // Options{} holds the command line's defaults.
  const Result defaults = with_options(dir, Options{});
  ASSERT_EQ(defaults.exit_code, 0) << defaults.out;
  EXPECT_TRUE(same(defaults, with_arguments(dir, {})));
  EXPECT_EQ(defaults.palette_file, palette_for_p0());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    Options options;
    c.set(options);
    const Result given = with_options(dir, options);
    EXPECT_TRUE(same(given, with_arguments(dir, {c.argument})));
    if (c.refused) {
      EXPECT_EQ(given.exit_code, 2);
      EXPECT_EQ(test::last_line(given.out),
                test::sjis(std::string("パラメタ（") + c.argument + "）の指定が間違っています．\n"));
      EXPECT_TRUE(given.pages[0].empty()) << "a picture was drawn";
    } else {
      EXPECT_EQ(given.exit_code, 0) << given.out;
      EXPECT_FALSE(same(given, defaults)) << "runs as the defaults do";
    }
  }
}

// As an argument, "-odd" would be an option and "/x" a DOS-style one; as the
// request's file name each is the picture's name, read here from memory.
TEST(RunOptions, TheGivenFileNameIsNeverAnOption) {
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(test::make_jpeg(recipe));
  for (const std::string name : {"-odd", "/x"}) {
    SCOPED_TRACE(name);
    RunRequest request;
    request.options = Options{};
    request.options->detail_level = 0;
    request.file_name = name;
    request.input = bytes;
    const ApiOutcome o = run_through_api(request);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_NE(o.out.find(test::sjis("ファイル名 = " + name + ".jpg\n")), std::string::npos) << o.out;
  }
}

}  // namespace
}  // namespace taviren
