// A picture larger than the screen, shown as the viewer places it, shows
// only in part: where a presenter shows it, one line on standard error says
// so and names --fit, once a picture; a picture that fits in the size its
// mode draws, one shown with --fit, and a run nothing shows get no line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

std::string picture(const test::TempDir& dir, int width, int height) {
  test::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  return dir.write(std::to_string(width) + "x" + std::to_string(height) + ".jpg", test::make_jpeg(recipe));
}

std::string told(const std::string& file, const std::string& sizes) {
  return "taviren: " + file + " (" + sizes +
         ") is larger than the 640 x 400 screen, which shows only part of it: --fit shows the whole picture\n";
}

TEST(CropHint, ToldWhereAPresenterShowsPartOfThePicture) {
  const test::TempDir dir;
  const std::string wide = picture(dir, 641, 96), tall = picture(dir, 96, 401), screen = picture(dir, 640, 400);
  const std::string half_wide = picture(dir, 1282, 16), half_screen = picture(dir, 1280, 800);
  const std::string eighth_wide = picture(dir, 5121, 16), eighth_screen = picture(dir, 5120, 16);
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{wide}, told(wide, "641 x 96")},
      {{tall}, told(tall, "96 x 401")},
      {{screen}, ""},
      {{"-m1", wide}, told(wide, "641 x 96")},
      {{"-m2", half_wide}, told(half_wide, "1282 x 16, 641 x 8 at half size")},
      {{"-m2", half_screen}, ""},
      {{"-m8", eighth_wide}, told(eighth_wide, "5121 x 16, 641 x 2 at one-eighth size")},
      {{"-m8", eighth_screen}, ""},
      {{"--fit", wide}, ""},
      {{"--fit", "-m2", half_wide}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    std::vector<std::string> args = {"--display=terminal", "-i0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult shown = test::run_taviren(args);
    EXPECT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.err, c.err);
    // A run that nothing shows, as a script's, is told nothing.
    args[0] = "--display=none";
    const test::RunResult script = test::run_taviren(args);
    EXPECT_EQ(script.exit_code, 0);
    EXPECT_EQ(script.err, "");
    // The messages are the viewer's either way (the terminal view follows them).
    EXPECT_EQ(shown.out.substr(0, script.out.size()), script.out);
  }
}

TEST(CropHint, OnceAPictureInASlideshow) {
  const test::TempDir dir;
  const std::string wide = picture(dir, 641, 96), screen = picture(dir, 640, 400), tall = picture(dir, 96, 401);
  // Next, previous, then on to the end: the wide picture is shown twice.
  const test::RunResult r =
      test::run_taviren({"--display=terminal", "--slideshow", "-i0", wide, screen, tall}, "npnn");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, told(wide, "641 x 96") + told(tall, "96 x 401"));
}

}  // namespace
}  // namespace taviren
