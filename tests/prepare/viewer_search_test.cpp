// taviren --search against taviren-prepare --search and the built-in
// routines, on pictures made here; and the runs where it has nothing to
// search.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "prepare/prepare_run.h"
#include "prepare/viewer_runs.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"
#include "taviren/search.h"

namespace taviren {
namespace {

// The order matters to the callers: the first two pictures fit the 640-pixel screen and the last
// does not, so a test that needs whole pictures on the pages takes just the first two.
std::vector<test::JpegRecipe> search_recipes() {
  std::vector<test::JpegRecipe> recipes(3);
  recipes[0].width = 200;
  recipes[0].height = 120;
  recipes[1].width = 240;
  recipes[1].height = 150;
  recipes[1].pixel = test::grainy_pixel;
  recipes[2].width = 900;  // wider than the screen: judged reduced to fit it
  recipes[2].height = 160;
  recipes[2].pixel = [](int x, int y, uint8_t* out) {  // soft sky over sharp stripes
    // The switch at row 80 is half the height of 160. No channel leaves a byte's range: red climbs
    // from 60 to 139 above, then alternates 30 and 230 in stripes nine pixels wide.
    out[0] = static_cast<uint8_t>(y < 80 ? 60 + y : (x / 9) % 2 ? 230 : 30);
    out[1] = static_cast<uint8_t>(y < 80 ? 90 + y / 2 : 120);
    out[2] = static_cast<uint8_t>(y < 80 ? 200 - y / 3 : (x / 5) % 3 * 80);
  };
  return recipes;
}

// The viewer's --search writes with -f1 the palette taviren-prepare --search
// writes, and shows the pages the prepared file shows in one pass.
TEST(ViewerSearch, ShowsThePaletteTheCompanionWrites) {
  test::TempDir dir;
  const std::vector<test::JpegRecipe> recipes = search_recipes();
  for (size_t k = 0; k < recipes.size(); ++k) {
    SCOPED_TRACE(k);
    const std::vector<uint8_t> jpeg = test::make_jpeg(recipes[k]);
    const std::string name = "pic" + std::to_string(k);
    const std::string input = dir.write(name + ".jpg", jpeg);
    // The palette file lands in o/ beside the prepared picture, so it cannot collide with the one
    // the viewer writes next to the input. Both programs need the same -w200, since the flicker
    // limit bears on what the search may choose.
    const test::RunResult prepared = test::run_prepare({"--search", "--rgb", "-w200", "--out=" + dir.file("o"), input});
    ASSERT_EQ(prepared.exit_code, 0) << prepared.err;
    // The companion gets no thread option while the viewer gets three threads, so the comparison
    // below also requires that the thread count leaves the palette unchanged.
    const test::RunResult searched =
        test::run_taviren({"--display=none", "--search", "-i0", "-f1", "-w200", "--threads=3",
                           "--pages=" + dir.file(name + "-searched"), input});
    ASSERT_EQ(searched.exit_code, 0) << searched.err;
    // An empty error stream also shows that the notice "--search changes nothing here" was not
    // printed.
    EXPECT_EQ(searched.err, "");
    EXPECT_EQ(test::read_file(dir.file(name + ".rgb")), test::read_file(dir.file("o/" + name + ".rgb")));
    // No --search here: the palette has to come from the prepared file itself for the pages to
    // match.
    const test::RunResult shown = test::run_taviren(
        {"--display=none", "-i0", "-w200", "--pages=" + dir.file(name + "-prepared"), dir.file("o/" + name + ".jpg")});
    ASSERT_EQ(shown.exit_code, 0);
    for (const char* page : {"-0.png", "-1.png"})
      EXPECT_EQ(test::read_file(dir.file(name + "-searched" + page)), test::read_file(dir.file(name + "-prepared" + page)));
    EXPECT_EQ(test::view_bytes(test::read_file(dir.file("o/" + name + ".jpg")), {"-w200"}).passes, 1);
  }
}

// Seen from the pages the run shows: never below the best routine, never
// flickering more, and what the search says it found.
TEST(ViewerSearch, NeverBelowTheBestRoutineNorFlickeringMore) {
  const std::vector<test::JpegRecipe> recipes = search_recipes();
  // The third picture is shown only in part, so figures taken from its pages could not equal those
  // of the search, which judges it whole.
  for (size_t k = 0; k < 2; ++k) {  // pictures that fit the screen: the pages hold them whole
    SCOPED_TRACE(k);
    const auto jpeg = std::make_shared<const std::vector<uint8_t>>(test::make_jpeg(recipes[k]));
    const std::atomic<bool> never{false};
    // The default Options must match those given to the run below, or the two would judge by
    // different limits. The file name only labels the run, as the bytes come from memory.
    const prepare::BuiltinPalettes builtins = prepare::builtin_palettes(jpeg, "picture.jpg", Options{}, never);
    ASSERT_TRUE(builtins.outcome.ok);
    RunRequest request;
    request.options = Options{};
    request.options->detail_level = 0;
    request.file_name = "picture.jpg";
    request.input = jpeg;
    request.search = true;
    Observer quiet;
    // The qualification is needed: inside a TEST body the plain name Run finds the private member
    // function testing::Test::Run first. A free function can use the short name.
    taviren::Run run(request, quiet);
    ASSERT_EQ(run.run(), 0);
    // Checked before found is read, since its figures mean something only after a search. The
    // reference below points into run, which must therefore outlive it.
    ASSERT_TRUE(run.search().searched);
    const PaletteSearch& found = run.search().found;
    EXPECT_EQ(run.passes(), 3);
    const SearchPicture& decoded = builtins.picture;
    // A narrow picture is centred on a multiple of 8 pixels: width 200 gives 440 / 16 = 27, so
    // left is 216 and not 220. An offset without this rounding would compare shifted pixels.
    const int left = 8 * ((640 - decoded.width) / 16);
    std::vector<uint8_t> pages[2];
    for (int p = 0; p < 2; ++p)
      for (int y = 0; y < decoded.height; ++y)
        for (int x = 0; x < decoded.width; ++x) pages[p].push_back(static_cast<uint8_t>(screen_pixel(run.screen(), p, left + x, y)));
    const SeenFigures seen = seen_on_pages(decoded, pages[0].data(), pages[1].data(), run.palette());
    EXPECT_DOUBLE_EQ(seen.psnr, found.seen.psnr);
    EXPECT_DOUBLE_EQ(seen.flicker, found.seen.flicker);
    SeenFigures best;
    // The index counts from 0, where the -p option counts the routines from 1. The best is picked
    // by psnr alone, and the first one stays on a tie.
    for (size_t r = 0; r < 6; ++r) {
      const SeenFigures s = seen_figures(decoded, builtins.palettes[r], Options{});
      EXPECT_DOUBLE_EQ(s.psnr, found.routines[r].psnr);
      if (s.psnr > best.psnr) best = s;
    }
    // This is the rule for any picture; the stricter margin on the next line holds for these
    // recipes and may need changing if they do.
    EXPECT_GE(seen.psnr, best.psnr);
    EXPECT_GT(seen.psnr, best.psnr + 1.0);  // these pictures leave much to gain
    // The limit is the flicker of the routine with the best psnr, not the lowest flicker among the
    // six.
    EXPECT_LE(seen.flicker, best.flicker);
  }
}

// Where no prescan chooses the palette, --search changes nothing and says
// so; a damaged file fails as it fails without.
TEST(ViewerSearch, WithNothingToSearchChangesNothing) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 96;
  recipe.height = 64;
  const std::vector<uint8_t> jpeg = test::make_jpeg(recipe);
  const std::string plain = dir.write("plain.jpg", jpeg);
  const std::string with_rgb = dir.write("rgb.jpg", jpeg);
  // 48 bytes are 16 colours of three components. The base name equals that of rgb.jpg, which is
  // how -p0 finds the file.
  dir.write("rgb.rgb", std::string(48, '\x07'));
  // Prepared without --search, the file still carries a palette hint, which the first case relies
  // on.
  const test::RunResult prepared = test::run_prepare({"--out=" + dir.file("o"), plain});
  ASSERT_EQ(prepared.exit_code, 0) << prepared.err;
  const std::string hinted = dir.file("o/plain.jpg");
  std::vector<uint8_t> cut = jpeg;
  // The headers stay whole and the scan data stops after 30 bytes, so the failure comes in
  // decoding the picture.
  cut.resize(test::scan_data_start(jpeg) + 30);
  const std::string damaged = dir.write("cut.jpg", cut);
  // Changed only after the colour JPEG was made, so the grey file alone has one component.
  recipe.components = 1;
  const std::string grey = dir.write("grey.jpg", test::make_jpeg(recipe));
  // The file comes last in args, after any option. An empty err stands for whatever the run
  // without --search prints, not for silence.
  const struct {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } cases[] = {
      {{hinted}, 0, "taviren: --search changes nothing here: the file's palette hint gives the palette\n"},
      {{"-p0", with_rgb}, 0, "taviren: --search changes nothing here: -p0 takes the palette from the .rgb file (or the file's palette hint)\n"},
      {{"-m1", plain}, 0, "taviren: --search changes nothing here: -m1 shows the picture in grey\n"},
      {{"-m8", plain}, 0, "taviren: --search changes nothing here: -m8 shows the picture in grey\n"},
      {{grey}, 0, "taviren: --search changes nothing here: the picture is grey\n"},
      {{damaged}, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back() + " " + c.args.front());
    std::vector<std::string> args = {"--display=none", "-i0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const test::RunResult without = test::run_taviren(args);
    // Inserted only after the plain run, so the two command lines differ in this one option.
    args.insert(args.begin(), "--search");
    const test::RunResult with = test::run_taviren(args);
    EXPECT_EQ(with.exit_code, c.exit_code);
    EXPECT_EQ(without.exit_code, c.exit_code);
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, c.err.empty() ? without.err : c.err);
  }
}

// The one line more that a search prints, after the routine's own.
TEST(ViewerSearch, SaysThePaletteIsSearched) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 96;
  recipe.height = 64;
  const std::string input = dir.write("pic.jpg", test::make_jpeg(recipe));
  const test::RunResult without = test::run_taviren({"--display=none", "-i0", input});
  const test::RunResult with = test::run_taviren({"--display=none", "-i0", "--search", input});
  ASSERT_EQ(with.exit_code, 0);
  // "画面の見え方に合わせてパレットを探索します。" in Shift-JIS.
  const std::string line =
      "\x89\xE6\x96\xCA\x82\xCC\x8C\xA9\x82\xA6\x95\xFB\x82\xC9\x8D\x87\x82\xED\x82\xB9\x82\xC4\x83p\x83\x8C\x83"
      "b\x83g\x82\xF0\x92T\x8D\xF5\x82\xB5\x82\xDC\x82\xB7\x81" "B\n";
  // The literal is broken after \x83 and \x81 because a hex escape swallows every hex digit that
  // follows: \x83b would be read as one number too large for a char.
  EXPECT_EQ(with.out, without.out + line);
}

}  // namespace
}  // namespace taviren

namespace taviren {
namespace {

// A slideshow searches the next picture while one is shown: each shows the
// palette taviren-prepare --search writes for it.
TEST(ViewerSearch, SlideshowSearchesEveryPicture) {
  test::TempDir dir;
  const std::vector<test::JpegRecipe> recipes = search_recipes();
  // The folder must exist before the pictures are written into it. It holds only the inputs, as
  // the prepared copies go to o/ outside it and so do not join the slideshow.
  ASSERT_EQ(mkdir(dir.file("show").c_str(), 0755), 0);
  std::vector<std::string> names;
  for (size_t k = 0; k < recipes.size(); ++k) names.push_back(dir.write("show/pic" + std::to_string(k) + ".jpg", test::make_jpeg(recipes[k])));
  std::vector<std::string> prepare_args = {"--search", "--rgb", "--out=" + dir.file("o")};
  prepare_args.insert(prepare_args.end(), names.begin(), names.end());
  ASSERT_EQ(test::run_prepare(prepare_args).exit_code, 0);
  // With -f1 each palette is written beside its picture in show/, where the loop below looks for
  // it. Neither program gets -w, so both search under the default flicker limit.
  const test::RunResult show =
      test::run_taviren({"--display=none", "--slideshow", "--search", "-f1", dir.file("show")}, "nnnn");
  ASSERT_EQ(show.exit_code, 0) << show.err;
  for (size_t k = 0; k < recipes.size(); ++k)
    EXPECT_EQ(test::read_file(dir.file("show/pic" + std::to_string(k) + ".rgb")),
              test::read_file(dir.file("o/pic" + std::to_string(k) + ".rgb")))
        << k;
}

}  // namespace
}  // namespace taviren
