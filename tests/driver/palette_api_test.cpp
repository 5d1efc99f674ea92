// taviren/palette.h: the histogram of prescan_histogram and the palette
// optimize_palette makes from it are what a whole run of the viewer
// chooses, for every routine; a picture of too many colours is refused as
// the run refuses it; options that are not the optimiser's are refused.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "taviren/palette.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

class Kept final : public Observer {
 public:
  void message(std::string_view bytes) override { messages.append(bytes); }
  std::string messages;
};

struct WholeRun {
  int exit_code = -1;
  int passes = 0;
  bool picture = false;
  std::array<std::array<uint8_t, 3>, 16> palette{};
  std::string messages;
};

WholeRun run_viewer(const std::vector<uint8_t>& jpeg, const Options& options) {
  RunRequest request;
  request.options = options;
  request.file_name = "picture.jpg";
  request.input = std::make_shared<const std::vector<uint8_t>>(jpeg);
  request.charset = Charset::utf8;
  Kept kept;
  Run run(request, kept);
  WholeRun w;
  w.exit_code = run.run();
  w.passes = run.passes();
  w.picture = run.picture_set_up();
  w.palette = run.palette();
  w.messages = std::move(kept.messages);
  return w;
}

const std::string kHead = "JPEG Viewer TAVIREN for PC-9801  Ver 1.04 - Linux port\nファイル名 = picture.jpg\n";
const std::string kOptimizing = "アナログパレットを最適化します。\n";

std::vector<uint8_t> hillside() {
  return test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/tests/data/hillside.jpg");
}

test::JpegRecipe recipe(int width, int height, test::Sampling luma, int restarts) {
  test::JpegRecipe r;
  r.width = width;
  r.height = height;
  r.sampling = {{luma, {1, 1}, {1, 1}}};
  r.restart_interval = restarts;
  return r;
}

TEST(PaletteApi, PrescanAndOptimiserGiveTheRunsPaletteForEveryRoutine) {
  struct Picture {
    const char* what;
    std::vector<uint8_t> jpeg;
  };
  const Picture pictures[] = {
      {"smooth 2x2, 150 x 100", test::make_jpeg(recipe(150, 100, {2, 2}, 0))},
      {"grainy 1x1 with restarts, 90 x 70", test::grainy_jpeg(90, 70, 3, {1, 1}, 4)},
      {"the hillside photograph", hillside()},
  };
  struct Setting {
    const char* what;
    int16_t cutoff_rate;
    int16_t region_selection;
    int16_t detail_level;
  };
  // The defaults, lower thresholds, and every report of the optimiser.
  const Setting settings[] = {{"defaults", 2000, 700, 0}, {"-v300 -j40", 300, 40, 0}, {"-i5", 2000, 700, 5}};
  for (const Picture& p : pictures) {
    ASSERT_FALSE(p.jpeg.empty()) << p.what;
    const PrescanResult counted = prescan_histogram(p.jpeg.data(), p.jpeg.size());
    ASSERT_EQ(counted.exit_code, ExitCode::normal) << p.what << counted.messages << counted.explanation;
    ASSERT_TRUE(counted.counted) << p.what;
    ReadOptions threads;
    threads.threads = 4;
    EXPECT_EQ(prescan_histogram(p.jpeg.data(), p.jpeg.size(), threads).histogram, counted.histogram) << p.what;
    for (const Setting& s : settings)
      for (int16_t routine = 1; routine <= 6; ++routine) {
        SCOPED_TRACE(std::string(p.what) + ", " + s.what + ", -p" + std::to_string(routine));
        Options options;
        options.palette_source = routine;
        options.cutoff_rate = s.cutoff_rate;
        options.region_selection = s.region_selection;
        options.detail_level = s.detail_level;
        const WholeRun run = run_viewer(p.jpeg, options);
        ASSERT_EQ(run.exit_code, 0) << run.messages;
        ASSERT_EQ(run.passes, 2);
        const PaletteChoice choice = optimize_palette(counted.histogram, counted.width, counted.height, options);
        ASSERT_EQ(choice.outcome, PaletteOutcome::chosen);
        EXPECT_EQ(choice.colours, run.palette);
        // The optimiser's reports where the run prints them: just after
        // the line that starts it.
        EXPECT_NE(run.messages.find(kOptimizing + choice.messages), std::string::npos) << choice.messages;
        EXPECT_EQ(choice.messages.empty(), s.detail_level < 3);
        // At -i0 the prescan's lines are the run's, up to the optimiser.
        if (s.detail_level == 0) {
          EXPECT_EQ(run.messages.substr(0, run.messages.find(kOptimizing)), kHead + counted.messages);
        }
      }
  }
}

// A colour for each block of 8 x 8, every one of them three times: 1366
// colours counted 3 times each in 4096 blocks, above the target threshold
// of 4096 / 2000, more than the optimiser's list of 1023 takes.
void many_colours(int x, int y, uint8_t* out) {
  const int block = y / 8 * 64 + x / 8;
  const int code = block / 3 * 3;
  out[0] = static_cast<uint8_t>((code >> 8) * 16 + 8);
  out[1] = static_cast<uint8_t>((code >> 4 & 15) * 16 + 8);
  out[2] = static_cast<uint8_t>((code & 15) * 16 + 8);
}

TEST(PaletteApi, TooManyColoursRefusedAsTheRunRefusesThem) {
  test::JpegRecipe r = recipe(512, 512, {1, 1}, 0);
  r.quality = 95;
  r.pixel = many_colours;
  const std::vector<uint8_t> jpeg = test::make_jpeg(r);
  const PrescanResult counted = prescan_histogram(jpeg.data(), jpeg.size());
  ASSERT_TRUE(counted.counted);
  const WholeRun run = run_viewer(jpeg, Options{});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.passes, 1);
  EXPECT_FALSE(run.picture);
  const PaletteChoice choice = optimize_palette(counted.histogram, counted.width, counted.height, Options{});
  EXPECT_EQ(choice.outcome, PaletteOutcome::too_many_colours);
  EXPECT_EQ(choice.messages, "このデータはパスなの。\n");
  // Both steps speak English when asked.
  ReadOptions in_english;
  in_english.language = Language::en;
  EXPECT_EQ(prescan_histogram(jpeg.data(), jpeg.size(), in_english).messages,
            "Picture size = 512 X 512\nNo palette information: prescanning the picture.\n");
  EXPECT_EQ(optimize_palette(counted.histogram, counted.width, counted.height, Options{}, Charset::sjis, Language::en)
                .messages,
            "This data is passed over.\n");
  EXPECT_EQ(run.messages, kHead + counted.messages + kOptimizing + choice.messages);
  EXPECT_EQ(choice.colours, (std::array<std::array<uint8_t, 3>, 16>{}));
  // A lower cutoff rate raises the target threshold above 3: then it fits.
  Options fewer;
  fewer.cutoff_rate = 1000;
  fewer.region_selection = 500;
  EXPECT_EQ(optimize_palette(counted.histogram, counted.width, counted.height, fewer).outcome, PaletteOutcome::chosen);
}

// Files the viewer does not prescan, and one it refuses in its prescan.
TEST(PaletteApi, PrescanOfFilesTheViewerDoesNotPrescan) {
  test::JpegRecipe grey = recipe(40, 24, {1, 1}, 0);
  grey.components = 1;
  // A palette hint of 16 grey steps: the run needs no prescan then.
  std::vector<uint8_t> hint = {'K', 'O', 'R', 'V', 'A', 0, 0x04};
  for (int i = 0; i < 16; ++i) hint.insert(hint.end(), {uint8_t(i), uint8_t(i), uint8_t(i)});
  test::JpegRecipe hinted = recipe(40, 24, {2, 2}, 0);
  hinted.markers = {{0xE9, hint}};
  const std::vector<uint8_t> colour = test::make_jpeg(recipe(64, 64, {2, 2}, 0));
  const std::vector<uint8_t> cut(colour.begin(), colour.begin() + static_cast<long>(test::scan_data_start(colour) + 40));
  struct Case {
    const char* what;
    std::vector<uint8_t> jpeg;
    ExitCode code;
    bool counted;
  };
  const Case cases[] = {
      {"a grey picture", test::make_jpeg(grey), ExitCode::normal, false},
      {"a palette hint", test::make_jpeg(hinted), ExitCode::normal, false},
      {"cut in its scan", cut, ExitCode::data, false},
      {"no JPEG", {'G', 'I', 'F', '8', '9', 'a'}, ExitCode::data, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReadOptions named;
    named.file_name = "named.jpg";
    const PrescanResult r = prescan_histogram(c.jpeg.data(), c.jpeg.size(), named);
    EXPECT_EQ(r.exit_code, c.code) << r.messages << r.explanation;
    EXPECT_EQ(r.counted, c.counted);
    EXPECT_EQ(r.histogram, ColorHistogram{});
    // A failure is told as a run tells it, naming the file.
    EXPECT_EQ(r.explanation.find("named.jpg") != std::string::npos, c.code != ExitCode::normal) << r.explanation;
  }
}

TEST(PaletteApi, OptionsThatAreNotTheOptimisersAreRefused) {
  ColorHistogram histogram{};
  histogram[colour_code(0x80, 0x40, 0x20)] = 100;
  struct Case {
    const char* what;
    int16_t Options::*field;
    int16_t value;
    int width;
    const char* refused;
  };
  const Case cases[] = {
      {"the .rgb file", &Options::palette_source, 0, 80, "-p0"},
      {"no routine 7", &Options::palette_source, 7, 80, "-p7"},
      {"-j of 16", &Options::region_selection, 16, 80, "-j16"},
      {"a negative -v", &Options::cutoff_rate, -1, 80, "-v-1"},
      {"no width", &Options::palette_source, 5, 0, ""},
      {"wider than a frame", &Options::palette_source, 5, 32768, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options options;
    options.*c.field = c.value;
    const PaletteChoice choice = optimize_palette(histogram, c.width, 80, options);
    EXPECT_EQ(choice.outcome, PaletteOutcome::refused);
    EXPECT_EQ(choice.refused_option, c.refused);
    EXPECT_TRUE(choice.messages.empty());
  }
  // One colour only: the palette is that colour, 16 times over.
  const PaletteChoice one = optimize_palette(histogram, 80, 80, Options{});
  ASSERT_EQ(one.outcome, PaletteOutcome::chosen);
  for (const auto& entry : one.colours) EXPECT_EQ(entry, (std::array<uint8_t, 3>{0x88, 0x44, 0x22}));
}

}  // namespace
}  // namespace taviren
