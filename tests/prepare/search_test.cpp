// --search against the built-in routines, on pictures made here: the viewer
// shows the prepared file in one pass, seen at least as well as with the
// best routine's palette and flickering no more; and the tool's own figures
// are those of the viewer's pages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/prepare_run.h"
#include "prepare/viewer_runs.h"
#include "taviren/search.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// The picture's pixels of a whole screen's page (a narrow picture centred).
std::vector<uint8_t> picture_part(const std::vector<uint8_t>& page, int width, int height) {
  const int left = width < 640 ? 8 * ((640 - width) / 16) : 0;
  std::vector<uint8_t> out;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.push_back(page[static_cast<size_t>(y * 640 + left + x)]);
  return out;
}

SeenFigures seen_by_viewer(const std::vector<uint8_t>& jpeg, const std::vector<std::string>& options,
                           const SearchPicture& decoded, int& passes) {
  const test::ApiOutcome o = test::view_bytes(jpeg, options);
  passes = o.passes;
  EXPECT_EQ(o.exit_code, 0);
  if (o.pages[0].empty()) return {};
  // The colours shown: the palette's hardware values x 17, from a run's -f1
  // would do too; the pages' indices with the palette the run programmed.
  RunRequest request;
  std::vector<std::string> args = options;
  args.insert(args.begin(), "-i0");
  args.push_back("picture.jpg");
  request.arguments = args;
  request.input = std::make_shared<const std::vector<uint8_t>>(jpeg);
  Observer quiet;
  Run run(request, quiet);
  run.run();
  Colours shown{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c) shown[i][c] = static_cast<uint8_t>(17 * run.screen().palette[i][c]);
  return seen_on_pages(decoded, picture_part(o.pages[0], decoded.width, decoded.height).data(),
                       picture_part(o.pages[1], decoded.width, decoded.height).data(), shown);
}

TEST(Search, SeenAtLeastAsWellAsTheBestRoutineAndFlickersNoMore) {
  std::vector<test::JpegRecipe> recipes(3);
  recipes[0].width = 160;
  recipes[0].height = 100;
  recipes[1].width = 240;
  recipes[1].height = 150;
  recipes[1].pixel = test::grainy_pixel;
  recipes[2].width = 320;
  recipes[2].height = 200;
  recipes[2].pixel = [](int x, int y, uint8_t* out) {  // soft sky over sharp stripes
    out[0] = static_cast<uint8_t>(y < 100 ? 60 + y : (x / 9) % 2 ? 230 : 30);
    out[1] = static_cast<uint8_t>(y < 100 ? 90 + y / 2 : 120);
    out[2] = static_cast<uint8_t>(y < 100 ? 200 - y / 3 : (x / 5) % 3 * 80);
  };
  test::TempDir dir;
  for (size_t k = 0; k < recipes.size(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> jpeg = test::make_jpeg(recipes[k]);
    const std::string input = dir.write("pic" + std::to_string(k) + ".jpg", jpeg);
    const test::RunResult r = test::run_prepare({"--search", "-w200", "--out=" + dir.file("o"), input});
    ASSERT_EQ(r.exit_code, 0) << r.err;

    // The picture as the viewer decodes it, and the search's own account.
    const std::atomic<bool> never{false};
    Options options;
    options.flicker_limit = 200;
    const prepare::BuiltinPalettes builtins =
        prepare::builtin_palettes(std::make_shared<const std::vector<uint8_t>>(jpeg), input, options, never);
    ASSERT_TRUE(builtins.outcome.ok);
    SearchRequest request;
    request.options = options;
    const PaletteSearch found = search_palette(builtins.picture, builtins.palettes, request);

    int passes = 0;
    const SeenFigures searched =
        seen_by_viewer(test::read_file(dir.file("o/pic" + std::to_string(k) + ".jpg")), {"-w200"}, builtins.picture, passes);
    EXPECT_EQ(passes, 1);
    EXPECT_DOUBLE_EQ(searched.psnr, found.seen.psnr);
    EXPECT_DOUBLE_EQ(searched.flicker, found.seen.flicker);
    SeenFigures best;
    for (int routine = 1; routine <= 6; ++routine) {
      const SeenFigures s = seen_by_viewer(jpeg, {"-w200", "-p" + std::to_string(routine)}, builtins.picture, passes);
      EXPECT_EQ(passes, 2);
      if (s.psnr > best.psnr) best = s;
    }
    EXPECT_DOUBLE_EQ(best.psnr, found.routines[static_cast<size_t>(found.best_routine - 1)].psnr);
    // Here the routines leave much to gain (19 to 26 dB; the search 28 to 40).
    EXPECT_GT(searched.psnr, best.psnr + 1.0);
    EXPECT_LE(searched.flicker, best.flicker);
  }
}

// A picture wider than the screen is judged whole, reduced to fit it.
TEST(Search, PictureLargerThanTheScreenIsPreparedToo) {
  test::JpegRecipe recipe;
  recipe.width = 1000;
  recipe.height = 96;
  test::TempDir dir;
  const std::string input = dir.write("wide.jpg", test::make_jpeg(recipe));
  const test::RunResult r = test::run_prepare({"--search", "--out=" + dir.file("o"), input});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const test::ApiOutcome shown = test::view_bytes(test::read_file(dir.file("o/wide.jpg")), {});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_EQ(shown.passes, 1);
}

}  // namespace
}  // namespace taviren
