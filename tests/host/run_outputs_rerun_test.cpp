// The viewer run twice in one program, as the fuzzer and the tests do: the
// second run must not keep writing the decoded picture the first asked for.
#include <gtest/gtest.h>

#include "driver/run_state.h"
#include "support/in_process_run.h"
#include "support/jpeg_maker.h"
#include "support/stage_run.h"

namespace taviren {
namespace {

TEST(RunOutputsRerun, ARunWithoutDecodedWatchesNoStrips) {
  test::JpegRecipe recipe;
  recipe.width = 16;
  recipe.height = 16;
  const std::vector<uint8_t> jpeg = test::make_jpeg(recipe);
  test::InProcessViewer viewer;
  const test::InProcessResult first = viewer.run("-i0 -m1 --decoded", jpeg);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_TRUE(first.decoded);
  const test::InProcessResult second = viewer.run("-i0 -m1", jpeg);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out.find("cannot write"), std::string::npos) << second.out;
  EXPECT_EQ(run.strip_observer, nullptr);
}

}  // namespace
}  // namespace taviren
