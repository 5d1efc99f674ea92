// The prescan and the displaying pass on several threads are the passes on one: the same
// messages, exit code and pages, for whole and damaged files (cut short, or
// scribbled over in the middle of the scan), every mode, restart markers
// reported one by one, wide pictures that skip columns and fitted ones,
// whatever the number of threads asked for. The rows start at the prescan's
// landmarks, at restart markers found in the file (the prescan, and one-pass
// runs of files with a palette hint), or in order; files whose markers are not where they
// seem to be must still give what one thread gives.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/api_run.h"
#include "support/jpeg_maker.h"
#include "support/segment_bytes.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

test::ApiOutcome run_with(const std::vector<uint8_t>& jpeg, const std::vector<std::string>& options, int threads,
                          Fit fit) {
  RunRequest request;
  request.arguments = options;
  request.arguments.push_back("picture.jpg");
  request.input = std::make_shared<const std::vector<uint8_t>>(jpeg);
  request.threads = threads;
  request.fit = fit;
  return test::run_through_api(request);
}

// The file cut at a fraction of its length, or with a run of bytes in its
// entropy-coded data overwritten.
std::vector<uint8_t> cut(std::vector<uint8_t> jpeg, double keep) {
  jpeg.resize(static_cast<size_t>(static_cast<double>(jpeg.size()) * keep));
  return jpeg;
}
std::vector<uint8_t> scribbled(std::vector<uint8_t> jpeg, double at) {
  const size_t start = test::scan_data_start(jpeg);
  const size_t where = start + static_cast<size_t>(static_cast<double>(jpeg.size() - start) * at);
  for (size_t i = where; i < where + 40 && i + 2 < jpeg.size(); ++i) jpeg[i] = static_cast<uint8_t>(i * 37);
  return jpeg;
}

// A grainy picture with a palette hint, so that a colour run takes one pass.
std::vector<uint8_t> hinted_jpeg(int width, int height, test::Sampling luma, int restart_interval,
                                 bool smooth = false) {
  test::JpegRecipe j;
  j.width = width;
  j.height = height;
  j.sampling = {{luma, {1, 1}, {1, 1}}};
  j.quality = 85;
  j.restart_interval = restart_interval;
  j.pixel = test::grainy_pixel;
  // Bands of flat colour, one a row: data with hardly a 0xFF byte in it.
  if (smooth)
    j.pixel = [](int, int y, uint8_t* out) {
      out[0] = static_cast<uint8_t>(y / 16 * 7);
      out[1] = static_cast<uint8_t>(255 - y / 16 * 3);
      out[2] = static_cast<uint8_t>(y / 16 * 11);
    };
  test::Bytes payload = test::text_bytes(std::string("KORVA\0\x04", 7));
  for (int i = 0; i < 16; ++i)
    for (int c = 0; c < 3; ++c) payload.push_back(static_cast<uint8_t>((i * (c + 3) * 17) % 256));
  j.markers = {{0xE9, payload}};
  return test::make_jpeg(j);
}

// Where the n-th restart marker of the scan is (its 0xFF).
size_t restart_marker(const std::vector<uint8_t>& jpeg, int n) {
  for (size_t i = test::scan_data_start(jpeg); i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xD0 && jpeg[i + 1] <= 0xD7 && n-- == 0) return i;
  ADD_FAILURE() << "no such marker";
  return 0;
}

// A marker turned into data bytes, and marker bytes written into the data
// of an interval: what a search of the bytes finds is then not where the
// decoder goes.
std::vector<uint8_t> marker_lost(std::vector<uint8_t> jpeg, int n) {
  const size_t at = restart_marker(jpeg, n);
  jpeg[at] = 0x12;
  jpeg[at + 1] = 0x34;
  return jpeg;
}
std::vector<uint8_t> marker_dropped(std::vector<uint8_t> jpeg, int n) {
  const size_t at = restart_marker(jpeg, n);
  jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2));
  return jpeg;
}
std::vector<uint8_t> marker_added(std::vector<uint8_t> jpeg, int n) {
  const size_t at = restart_marker(jpeg, n) + 40;
  jpeg[at] = 0xFF;
  jpeg[at + 1] = 0xD5;
  return jpeg;
}

TEST(StripPipeline, ManyThreadsGiveWhatOneGives) {
  struct Picture {
    const char* what;
    std::vector<uint8_t> jpeg;
  };
  // Each tall enough (64 MCU rows and more) to be decoded on a second
  // thread.
  std::vector<Picture> pictures = {
      {"2x2", test::grainy_jpeg(96, 1100, 3, {2, 2}, 0)},
      {"wide 1300x1040, columns skipped", test::grainy_jpeg(1300, 1040, 3, {2, 1}, 0)},
      {"restart every MCU", test::grainy_jpeg(64, 1040, 3, {2, 2}, 1)},
      {"grey", test::grainy_jpeg(48, 600, 1, {1, 1}, 0)},
      {"4x2, odd size", test::grainy_jpeg(333, 1031, 3, {4, 2}, 0)},
  };
  const std::vector<uint8_t> base = pictures[0].jpeg;
  for (const double keep : {0.3, 0.7, 0.95}) pictures.push_back({"cut short", cut(base, keep)});
  for (const double at : {0.2, 0.6}) pictures.push_back({"scribbled", scribbled(base, at)});
  pictures.push_back({"restart, scribbled", scribbled(pictures[2].jpeg, 0.5)});
  // One pass, rows starting at restart markers: a marker every row, every
  // MCU, every two rows (not every row starts an interval), on a wide
  // picture that skips columns, and damaged.
  const std::vector<uint8_t> every_row = hinted_jpeg(64, 1040, {2, 2}, 4);
  pictures.push_back({"hint, restart every row", every_row});
  pictures.push_back({"hint, restart every MCU", hinted_jpeg(64, 1040, {2, 2}, 1)});
  pictures.push_back({"hint, restart every two rows", hinted_jpeg(64, 1040, {2, 2}, 8)});
  pictures.push_back({"hint, wide, restart every half row", hinted_jpeg(1300, 1040, {2, 1}, 41)});
  pictures.push_back({"hint, restart, cut short", cut(every_row, 0.6)});
  pictures.push_back({"hint, restart, scribbled", scribbled(every_row, 0.4)});
  pictures.push_back({"hint, restart marker lost", marker_lost(every_row, 30)});
  pictures.push_back({"hint, restart marker added", marker_added(every_row, 30)});
  // The decoder reads on into the next interval and shows every row after
  // it one row early, and the readers started at the markers found must
  // show the same.
  pictures.push_back({"hint, smooth, restart marker dropped", marker_dropped(hinted_jpeg(64, 1040, {2, 2}, 4, true), 20)});
  // Two passes, the prescan's chunks of rows starting at restart markers,
  // whole and damaged.
  const std::vector<uint8_t> row_markers = test::grainy_jpeg(64, 1040, 3, {2, 2}, 4);
  pictures.push_back({"restart every row", row_markers});
  pictures.push_back({"restart every row, wide", test::grainy_jpeg(1300, 1040, 3, {2, 1}, 82)});
  pictures.push_back({"restart marker lost", marker_lost(row_markers, 30)});
  pictures.push_back({"restart marker added", marker_added(row_markers, 50)});
  pictures.push_back({"restart, cut short", cut(row_markers, 0.5)});

  struct Options {
    std::vector<std::string> args;
    Fit fit;
  };
  const Options option_sets[] = {
      {{"-i0"}, Fit::none}, {{"-i0", "-m1"}, Fit::none}, {{"-i0", "-m2"}, Fit::none},
      {{"-i0", "-m8"}, Fit::none}, {{"-i5"}, Fit::none},  {{"-i0"}, Fit::shrink},
  };
  for (const Picture& p : pictures) {
    for (const Options& o : option_sets) {
      SCOPED_TRACE(std::string(p.what) + " " + o.args.back() + (o.fit != Fit::none ? " --fit" : ""));
      const test::ApiOutcome one = run_with(p.jpeg, o.args, 1, o.fit);
      if (std::string(p.what).rfind("hint", 0) == 0 && o.args.back() == "-i0" && o.fit == Fit::none) {
        EXPECT_EQ(one.passes, 1);
      }
      for (const int threads : {2, 3, 8}) {
        const test::ApiOutcome many = run_with(p.jpeg, o.args, threads, o.fit);
        EXPECT_EQ(many.exit_code, one.exit_code) << threads;
        EXPECT_EQ(many.out, one.out) << threads;
        EXPECT_EQ(many.explained, one.explained) << threads;
        EXPECT_TRUE(many.pages[0] == one.pages[0] && many.pages[1] == one.pages[1]) << threads;
      }
    }
  }
}

}  // namespace
}  // namespace taviren
