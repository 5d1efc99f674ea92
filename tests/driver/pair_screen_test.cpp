// taviren::PairScreen draws a decoded picture exactly as the viewer's
// displaying pass does with the same palette: the pages of a run on a file
// with that palette as its hint, at several -e, -w and -s.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stage_run.h"
#include "support/api_run.h"
#include "support/jpeg_maker.h"
#include "support/segment_bytes.h"
#include "support/strip_capture.h"
#include "taviren/pair_screen.h"

namespace taviren {
namespace {

TEST(PairScreen, DrawsThePagesOfTheViewerWithTheSamePalette) {
  test::OwnRun own;
  RunState& run = own.run;
  test::JpegRecipe recipe;
  recipe.width = 203;  // narrow and odd: the picture is centred to the byte
  recipe.height = 77;
  recipe.pixel = test::grainy_pixel;
  std::array<std::array<uint8_t, 3>, 16> palette{};
  test::Bytes payload = test::text_bytes(std::string("KORVA\0\x04", 7));
  for (size_t i = 0; i < 16; ++i) {
    // Any bytes, not only multiples of 17: the tables are made from them.
    palette[i] = {uint8_t(37 * i % 256), uint8_t(255 - 13 * i), uint8_t(90 + 11 * (i % 7))};
    payload.insert(payload.end(), palette[i].begin(), palette[i].end());
  }
  recipe.markers = {{0xE9, payload}};
  const std::vector<uint8_t> jpeg = test::make_jpeg(recipe);
  const test::StripCapture decoded = test::decode_in_process(run, jpeg, 0);
  ASSERT_EQ(decoded.image.width, 203);

  const std::vector<std::vector<std::string>> settings = {{}, {"-e0"}, {"-w0", "-s1"}, {"-w600", "-s2", "-e2000"}};
  for (const std::vector<std::string>& s : settings) {
    SCOPED_TRACE(s.empty() ? "defaults" : s[0]);
    RunRequest request;
    request.arguments = s;
    request.arguments.insert(request.arguments.begin(), "-i0");
    request.arguments.push_back("picture.jpg");
    request.input = std::make_shared<const std::vector<uint8_t>>(jpeg);
    const test::ApiOutcome viewer = test::run_through_api(request);
    ASSERT_EQ(viewer.passes, 1);
    Options options;
    for (const std::string& o : s) {
      const int v = std::stoi(o.substr(2));
      if (o[1] == 'e') options.error_limit = static_cast<int16_t>(v);
      if (o[1] == 'w') options.flicker_limit = static_cast<int16_t>(v);
      if (o[1] == 's') options.reduction_algorithm = static_cast<int16_t>(v);
    }
    PairScreen screen(options);
    // A draw before leaves nothing behind (tables, error lines) for the next.
    std::array<std::array<uint8_t, 3>, 16> other{};
    other[15] = {255, 255, 255};
    ASSERT_TRUE(screen.draw(decoded.image.pixels.data(), 203, 77, other));
    ASSERT_TRUE(screen.draw(decoded.image.pixels.data(), 203, 77, palette));
    const int left = 8 * ((640 - 203) / 16);
    int differing = 0;
    for (int p = 0; p < 2; ++p)
      for (int y = 0; y < 77; ++y)
        for (int x = 0; x < 203; ++x)
          differing += screen.page(p)[static_cast<size_t>(y * 203 + x)] != viewer.pages[p][static_cast<size_t>(y * 640 + left + x)];
    EXPECT_EQ(differing, 0);
  }
  PairScreen screen(Options{});
  EXPECT_FALSE(screen.draw(decoded.image.pixels.data(), 641, 1, palette));
}

}  // namespace
}  // namespace taviren
