// Whole files through the binary: restart markers only realign the bit reader
// and reset the DC predictors, so a picture coded with restart intervals must
// decode to the very same bytes as the one coded without, in every decoder
// (decode_mcu, decode_mcu_luma, decode_mcu_dc) and in both passes of a
// prescanned picture, whose second pass re-arms the count from DRI again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

std::vector<uint8_t> decoded_png(const test::TempDir& dir, const std::vector<uint8_t>& jpeg, const std::string& mode) {
  const std::string name = dir.write("picture.jpg", jpeg);
  const std::string png = dir.file("decoded.png");
  const test::RunResult r = test::run_taviren({"-i0", mode, "--decoded=" + png, name});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  return test::read_file(png);
}

TEST(RestartPictures, DecodeAsWithoutMarkers) {
  struct Case {
    const char* what;
    int components;
    test::Sampling luma;
    int quality;  // below 25 with 16-bit tables
  };
  const Case cases[] = {
      {"colour 2x2", 3, {2, 2}, 85},
      {"colour 2x1, 16-bit tables", 3, {2, 1}, 8},
      {"grey", 1, {1, 1}, 60},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    test::JpegRecipe picture;
    picture.width = 75;
    picture.height = 41;
    picture.components = c.components;
    picture.sampling[0] = c.luma;
    picture.quality = c.quality;
    picture.force_baseline = c.quality >= 25;
    const std::vector<uint8_t> plain = test::make_jpeg(picture);
    for (const char* mode : {"-m0", "-m1", "-m8"}) {
      const std::vector<uint8_t> expected = decoded_png(dir, plain, mode);
      ASSERT_FALSE(expected.empty());
      for (int interval : {1, 3}) {
        SCOPED_TRACE(std::string(c.what) + " " + mode + " restart " + std::to_string(interval));
        picture.restart_interval = interval;
        EXPECT_EQ(decoded_png(dir, test::make_jpeg(picture), mode), expected);
      }
      picture.restart_interval = 0;
    }
  }
}

}  // namespace
}  // namespace taviren
