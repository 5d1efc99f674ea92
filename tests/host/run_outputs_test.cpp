// The port's files at the end of a run: written on every way out after the
// picture display was set up, --screen the mean of the pages, a file that
// cannot be written named in a message and turning success into exit 3.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

struct Picture {
  test::TempDir dir;
  std::string jpeg;
  Picture(int width, int height, double keep = 1.0) {
    test::JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    std::vector<uint8_t> bytes = test::make_jpeg(recipe);
    bytes.resize(static_cast<size_t>(static_cast<double>(bytes.size()) * keep));
    jpeg = dir.write("pic.jpg", bytes);
    std::string palette;
    for (int i = 0; i < 48; ++i) palette += static_cast<char>((i * 5) % 16);
    dir.write("pic.rgb", palette);
  }
};

TEST(RunOutputs, ScreenIsTheTruncatedMeanOfThePages) {
  Picture pic(200, 120);
  const test::RunResult r = test::run_taviren(
      {"-i0", "-p0", "--pages=" + pic.dir.file("p"), "--screen=" + pic.dir.file("s.png"), pic.jpeg});
  ASSERT_EQ(r.exit_code, 0);
  const test::PngImage p0 = test::read_png(pic.dir.file("p-0.png"));
  const test::PngImage p1 = test::read_png(pic.dir.file("p-1.png"));
  const test::PngImage screen = test::read_png(pic.dir.file("s.png"));
  ASSERT_EQ(screen.width, 640);
  ASSERT_EQ(screen.channels, 3);
  // The palette of the pages is the hardware's 4-bit values times 17.
  for (int i = 0; i < 48; ++i) EXPECT_EQ(p0.palette[static_cast<size_t>(i)], ((i * 5) % 16) * 17);
  int mixed = 0;
  for (size_t i = 0; i < p0.pixels.size(); ++i) {
    mixed += p0.pixels[i] != p1.pixels[i];
    for (size_t c = 0; c < 3; ++c) {
      const int a = p0.palette[3 * p0.pixels[i] + c], b = p1.palette[3 * p1.pixels[i] + c];
      ASSERT_EQ(screen.pixels[3 * i + c], (a + b) / 2) << "pixel " << i;
    }
  }
  EXPECT_GT(mixed, 0);  // the picture does use mixed pairs
}

TEST(RunOutputs, WrittenWhenDecodingFailsAfterTheDisplayWasSetUp) {
  Picture pic(160, 160, 0.6);
  const test::RunResult r = test::run_taviren({"-i0", "-p0", "--pages=" + pic.dir.file("p"),
                                               "--decoded=" + pic.dir.file("d.png"), pic.jpeg});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.out.find(test::sjis("ＪＰＥＧファイルが途中で終りました。\n")), std::string::npos);
  EXPECT_EQ(test::read_png(pic.dir.file("p-0.png")).width, 640);
  EXPECT_EQ(test::read_png(pic.dir.file("p-1.png")).width, 640);
  // A decoded picture cut short would pass for a whole one: none is written,
  // an older one stays, and standard error says why.
  EXPECT_FALSE(test::file_exists(pic.dir.file("d.png")));
  EXPECT_NE(r.err.find("taviren: " + pic.dir.file("d.png") + " not written: the picture was not decoded to its end\n"),
            std::string::npos)
      << r.err;
  const std::string older = pic.dir.write("older.png", std::vector<uint8_t>{1, 2, 3});
  const test::RunResult again = test::run_taviren({"-i0", "-p0", "--decoded=" + older, pic.jpeg});
  EXPECT_EQ(again.exit_code, 3);
  EXPECT_EQ(test::read_file(older), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(RunOutputs, AFileThatCannotBeWrittenIsNamed) {
  Picture pic(64, 32);
  const std::string missing = pic.dir.file("no/such/folder/p");
  const test::RunResult ok_run = test::run_taviren({"-i0", "-p0", "--pages=" + missing, pic.jpeg});
  EXPECT_EQ(ok_run.exit_code, 3);
  EXPECT_EQ(ok_run.err, "taviren: cannot write " + missing + "-0.png: No such file or directory\n" +
                         "taviren: cannot write " + missing + "-1.png: No such file or directory\n");
  // A run that failed keeps its own exit code.
  Picture broken(64, 64, 0.5);
  const test::RunResult failed = test::run_taviren({"-i0", "-p0", "--screen=" + missing + ".png", broken.jpeg});
  EXPECT_EQ(failed.exit_code, 3);
  EXPECT_NE(failed.err.find("taviren: cannot write " + missing + ".png: No such file or directory\n"), std::string::npos);
  // Nothing half-written is left beside the targets.
  EXPECT_EQ(std::system(("ls " + pic.dir.path() + " | grep -q tmp").c_str()) == 0, false);
}

}  // namespace
}  // namespace taviren

namespace taviren {
namespace {

// --fit and --orientation=ignore reach the run: a picture twice as wide as
// high, which its Exif block says to turn clockwise, stands as a portrait;
// ignored, it lies as stored, letterboxed. The screen outside is black.
TEST(RunOutputs, FitAndOrientationReachTheRun) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 400;
  recipe.height = 200;
  recipe.components = 1;
  recipe.pixel = [](int, int, uint8_t* out) { out[0] = 200; };
  recipe.markers.push_back({0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0,
                                   0, 1, 0, 6, 0, 0, 0, 0, 0, 0}});
  const std::string jpeg = dir.write("turned.jpg", test::make_jpeg(recipe));
  // The first and last picture line in column 320, and the first and last
  // picture column in line 200.
  const auto extent = [&](const std::vector<std::string>& fit) {
    std::vector<std::string> args = fit;
    args.insert(args.end(), {"-i0", "-m1", "--screen=" + dir.file("s.png"), jpeg});
    EXPECT_EQ(test::run_taviren(args).exit_code, 0);
    const test::PngImage s = test::read_png(dir.file("s.png"));
    std::array<int, 4> e{-1, -1, -1, -1};
    for (int y = 0; y < 400; ++y)
      if (s.pixels[static_cast<size_t>(3 * (y * 640 + 320))] != 0) e[1] = y, e[0] = e[0] < 0 ? y : e[0];
    for (int x = 0; x < 640; ++x)
      if (s.pixels[static_cast<size_t>(3 * (200 * 640 + x))] != 0) e[3] = x, e[2] = e[2] < 0 ? x : e[2];
    return e;
  };
  EXPECT_EQ(extent({"--fit"}), (std::array<int, 4>{0, 399, 200, 439}));  // 240x400
  EXPECT_EQ(extent({"--fit", "--orientation=ignore"}), (std::array<int, 4>{100, 299, 80, 559}));  // 480x200
}

}  // namespace
}  // namespace taviren

namespace taviren {
namespace {

// The files of a run whose displaying pass decodes on a second thread are
// those of one thread, the decoded picture (told strip by strip) included,
// for a whole file and one cut short.
TEST(RunOutputs, ThreadsWriteTheFilesOfOneThread) {
  test::TempDir dir;
  std::vector<uint8_t> bytes = test::grainy_jpeg(200, 1100, 3, {2, 2}, 0);
  const std::string whole = dir.write("whole.jpg", bytes);
  bytes.resize(bytes.size() * 2 / 3);
  const std::string cut = dir.write("cut.jpg", bytes);
  for (const std::string& jpeg : {whole, cut}) {
    std::vector<std::vector<uint8_t>> files[2];
    std::string out[2];
    int code[2] = {-1, -1};
    for (int k = 0; k < 2; ++k) {
      const std::string p = dir.file(k == 0 ? "one" : "two");
      const auto named = [&p](const char* suffix) {
        std::string name = p;
        name += suffix;
        return name;
      };
      const test::RunResult r =
          test::run_taviren({"--display=none", "-i0", k == 0 ? "--threads=1" : "--threads=2", "--pages=" + p,
                             "--screen=" + named("-s.png"), "--decoded=" + named("-d.png"), jpeg});
      out[k] = r.out;
      code[k] = r.exit_code;
      for (const char* suffix : {"-0.png", "-1.png", "-s.png", "-d.png"})
        files[k].push_back(test::file_exists(named(suffix)) ? test::read_file(named(suffix)) : std::vector<uint8_t>{});
    }
    EXPECT_EQ(code[1], code[0]) << jpeg;
    EXPECT_EQ(out[1], out[0]) << jpeg;
    EXPECT_EQ(files[1], files[0]) << jpeg;
    EXPECT_FALSE(files[0][0].empty()) << jpeg;
  }
}

}  // namespace
}  // namespace taviren
