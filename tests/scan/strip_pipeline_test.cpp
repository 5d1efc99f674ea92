// The displaying pass on two threads is the pass on one: the same messages,
// exit code and pages, for whole and damaged files (cut short, or scribbled
// over in the middle of the scan), every mode, restart markers reported one
// by one, wide pictures that skip columns and fitted ones, whatever the
// number of threads asked for.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/api_run.h"
#include "support/jpeg_maker.h"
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

TEST(StripPipeline, TwoThreadsGiveWhatOneGives) {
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
      for (const int threads : {2, 3, 8}) {
        const test::ApiOutcome many = run_with(p.jpeg, o.args, threads, o.fit);
        EXPECT_EQ(many.exit_code, one.exit_code) << threads;
        EXPECT_EQ(many.out, one.out) << threads;
        EXPECT_TRUE(many.pages[0] == one.pages[0] && many.pages[1] == one.pages[1]) << threads;
      }
    }
  }
}

}  // namespace
}  // namespace taviren
