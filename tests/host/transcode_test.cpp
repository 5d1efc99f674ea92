// --transcode: progressive and arithmetic-coded files shown as the baseline
// file that jpegtran makes of the same picture; hostile files refused
// quickly with their reason; everything else as without the option.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

void jpegtran(const std::string& options, const std::string& in, const std::string& out) {
  ASSERT_EQ(std::system(("jpegtran " + options + " -outfile " + out + " " + in).c_str()), 0) << options;
}

std::vector<uint8_t> pages_of(const test::TempDir& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--display=none", "-i0", "--pages=" + dir.file("p")};
  all.insert(all.end(), args.begin(), args.end());
  const test::RunResult r = test::run_taviren(all);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<uint8_t> both = test::read_file(dir.file("p-0.png"));
  const std::vector<uint8_t> second = test::read_file(dir.file("p-1.png"));
  both.insert(both.end(), second.begin(), second.end());
  return both;
}

TEST(Transcode, ProgressiveAndArithmeticShowAsTheirBaselineFile) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 200;
  recipe.height = 120;
  recipe.pixel = test::grainy_pixel;
  const std::string original = dir.write("original.jpg", test::make_jpeg(recipe));
  recipe.components = 1;
  const std::string grey = dir.write("grey.jpg", test::make_jpeg(recipe));
  for (const std::string& source : {original, grey}) {
    for (const char* kind : {"-progressive", "-arithmetic", "-progressive -arithmetic"}) {
      SCOPED_TRACE(source + " " + kind);
      const std::string coded = dir.file("coded.jpg"), baseline = dir.file("baseline.jpg");
      jpegtran(kind, source, coded);
      jpegtran("", coded, baseline);
      for (const char* mode : {"-m0", "-m1", "-m8"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(pages_of(dir, {"--transcode", mode, coded}), pages_of(dir, {mode, baseline}));
      }
    }
  }
  // A file the viewer reads itself is given to it as it is.
  EXPECT_EQ(pages_of(dir, {"--transcode", original}), pages_of(dir, {original}));
}

// A phone's photo: progressive, with the Exif orientation of a camera held
// upright. Transcoded and fitted it is the baseline file fitted, its Exif
// block kept, so it stands up.
TEST(Transcode, APhonesProgressivePhotoStandsUpFitted) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 400;
  recipe.height = 300;
  recipe.markers.push_back({0xE1, {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0,
                                   0, 1, 0, 6, 0, 0, 0, 0, 0, 0}});
  const std::string original = dir.write("original.jpg", test::make_jpeg(recipe));
  const std::string coded = dir.file("coded.jpg"), baseline = dir.file("baseline.jpg");
  jpegtran("-copy all -progressive", original, coded);
  jpegtran("-copy all", coded, baseline);
  const std::vector<uint8_t> upright = pages_of(dir, {"--transcode", "--fit", coded});
  EXPECT_EQ(upright, pages_of(dir, {"--fit", baseline}));
  EXPECT_NE(upright, pages_of(dir, {"--transcode", "--fit", "--orientation=ignore", coded}));
}

// Bytes of a file with the two bytes of its frame's height and width set.
std::vector<uint8_t> with_size(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC2 || jpeg[i + 1] == 0xC0)) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      break;
    }
  }
  return jpeg;
}

TEST(Transcode, HostileFilesAreRefusedWithTheirReason) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  const std::string small = dir.write("small.jpg", test::make_jpeg(recipe));
  const std::string progressive = dir.file("progressive.jpg");
  jpegtran("-progressive", small, progressive);
  const std::vector<uint8_t> bytes = test::read_file(progressive);

  // The first scan said again 1100 times: libjpeg only warns of each
  // repetition, so without a limit it would go on for as many as there are.
  const std::string many = dir.write("many.jpg", [&] {
    size_t sos = 0;
    while (!(bytes[sos] == 0xFF && bytes[sos + 1] == 0xDA)) ++sos;
    size_t end = sos + 2;
    while (!(bytes[end] == 0xFF && bytes[end + 1] != 0x00 && (bytes[end + 1] < 0xD0 || bytes[end + 1] > 0xD7))) ++end;
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<long>(end));
    for (int i = 0; i < 1100; ++i) out.insert(out.end(), bytes.begin() + static_cast<long>(sos), bytes.begin() + static_cast<long>(end));
    out.insert(out.end(), bytes.begin() + static_cast<long>(end), bytes.end());
    return out;
  }());

  const std::string huge = dir.write("huge.jpg", with_size(bytes, 40000, 40000));
  const std::string heavy = dir.write("heavy.jpg", with_size(bytes, 30000, 30000));
  const std::string broken = dir.write("broken.jpg", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 300));
  const struct {
    std::string file;
    int exit_code;
    std::string reason;
  } cases[] = {
      {many, 3, "more than 1000 scans, more than any encoder writes"},
      {huge, 4, "a picture of 40000 x 40000 pixels, larger than the viewer can show"},
      {heavy, 4, "its coefficients would need more than 1024 MB of memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    const test::RunResult r = test::run_taviren({"--display=none", "-i0", "--transcode", c.file});
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.err, "taviren: --transcode cannot convert " + c.file + ": " + c.reason + "\n");
    EXPECT_EQ(r.out, "");
  }
  // Data cut short is converted as far as it goes, as jpegtran does, and
  // the viewer shows what there is.
  const test::RunResult cut = test::run_taviren({"--display=none", "-i0", "--transcode", broken});
  EXPECT_TRUE(cut.exit_code == 0 || cut.exit_code == 3) << cut.exit_code;
}

}  // namespace
}  // namespace taviren
