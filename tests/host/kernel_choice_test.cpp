// TAVIREN_KERNELS: each level the viewer takes gives the bytes of the
// fastest, and any other value is refused before anything is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// Sets an environment variable for the runs of one scope (children inherit it).
struct Environment {
  Environment(const char* name, const char* value) : name(name) { setenv(name, value, 1); }
  ~Environment() { unsetenv(name); }
  const char* name;
};

TEST(KernelChoice, EveryLevelGivesTheSameScreenAndOthersAreRefused) {
  const test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 200;
  recipe.height = 136;
  const std::string picture = dir.write("pic.jpg", test::make_jpeg(recipe));
  const auto run = [&](const std::string& pages) {
    return test::run_taviren({"--display=none", "-i0", "--pages=" + dir.file(pages), picture});
  };
  const test::RunResult fastest = run("best");
  ASSERT_EQ(fastest.exit_code, 0);
  const std::vector<uint8_t> page0 = test::read_png(dir.file("best-0.png")).pixels;
  for (const char* level : {"plain", "sse2", "avx2", ""}) {
    SCOPED_TRACE(level);
    const Environment kernels("TAVIREN_KERNELS", level);
    const test::RunResult r = run(std::string("at-") + level);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, fastest.out);
    EXPECT_EQ(test::read_png(dir.file(std::string("at-") + level + "-0.png")).pixels, page0);
  }
  for (const char* level : {"fast", "AVX2", "sse"}) {
    SCOPED_TRACE(level);
    const Environment kernels("TAVIREN_KERNELS", level);
    const test::RunResult r = run("refused");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "taviren: TAVIREN_KERNELS must be plain, sse2 or avx2 (or unset for the fastest)\n");
  }
}

}  // namespace
}  // namespace taviren
