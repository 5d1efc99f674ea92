// Four different runs at once, on four threads of one process, each give
// what the same run gives alone in its own process: messages, exit code and
// both pages. Nothing of one run may reach another.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/api_run.h"
#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

using Outcome = test::ApiOutcome;

Outcome in_own_process(const test::TempDir& dir, const std::vector<std::string>& args, const std::string& name) {
  std::vector<std::string> all = {"--display=none", "--pages=" + dir.file(name)};
  all.insert(all.end(), args.begin(), args.end());
  const test::RunResult r = test::run_taviren(all);
  Outcome o;
  o.exit_code = r.exit_code;
  o.out = r.out;
  for (int page = 0; page < 2; ++page) o.pages[page] = test::read_png(dir.file(name + "-" + std::to_string(page) + ".png")).pixels;
  return o;
}

void on_thread(const std::vector<std::string>& args, Outcome& o) {
  RunRequest request;
  request.arguments = args;
  o = test::run_through_api(request);
}

TEST(ConcurrentRuns, FourRunsOnFourThreadsGiveWhatEachGivesAlone) {
  const test::TempDir dir;
  test::JpegRecipe colour;
  colour.width = 520;
  colour.height = 360;
  const std::string picture = dir.write("colour.jpg", test::make_jpeg(colour));
  std::vector<uint8_t> cut = test::make_jpeg(colour);
  cut.resize(test::scan_data_start(cut) + 2000);
  const std::string damaged = dir.write("damaged.jpg", cut);
  const std::vector<std::vector<std::string>> runs = {
      {"-i0", picture},          // prescan, optimiser, displaying pass
      {"-i0", "-m1", picture},   // monochrome
      {"-i3", "-m8", picture},   // one-eighth preview with the report
      {"-i0", damaged},          // ends early: exit code 3
  };
  std::vector<Outcome> alone;
  for (size_t i = 0; i < runs.size(); ++i) alone.push_back(in_own_process(dir, runs[i], "alone" + std::to_string(i)));
  ASSERT_EQ(alone[3].exit_code, 3);

  for (int round = 0; round < 3; ++round) {
    std::vector<Outcome> together(runs.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < runs.size(); ++i) threads.emplace_back(on_thread, std::cref(runs[i]), std::ref(together[i]));
    for (std::thread& t : threads) t.join();
    for (size_t i = 0; i < runs.size(); ++i) {
      SCOPED_TRACE("run " + std::to_string(i) + ", round " + std::to_string(round));
      EXPECT_EQ(together[i].exit_code, alone[i].exit_code);
      EXPECT_EQ(together[i].out, alone[i].out);
      for (int page = 0; page < 2; ++page) EXPECT_TRUE(together[i].pages[page] == alone[i].pages[page]) << "page " << page;
    }
  }
}

}  // namespace
}  // namespace taviren
