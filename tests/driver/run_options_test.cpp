// A run made from options already parsed is the run of the same options
// given as arguments: the same messages, exit code and pages, the same
// refusal of a value out of range; and its file name is a name whatever its
// first character.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/api_run.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"
#include "taviren/viewer.h"

namespace taviren {
namespace {

using test::ApiOutcome;
using test::run_through_api;

ApiOutcome with_arguments(const std::vector<std::string>& arguments) {
  RunRequest request;
  request.arguments = arguments;
  return run_through_api(request);
}

ApiOutcome with_options(const Options& options, const std::string& name) {
  RunRequest request;
  request.options = options;
  request.file_name = name;
  return run_through_api(request);
}

TEST(RunOptions, ParsedOptionsRunAsTheirArguments) {
  const test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 200;
  recipe.height = 120;
  const std::string picture = dir.write("picture.jpg", test::make_jpeg(recipe));
  struct Case {
    const char* what;
    Options options;
    std::vector<std::string> arguments;
  };
  Options half;
  half.output_mode = 2;
  half.error_limit = 300;
  half.palette_source = 3;
  half.detail_level = 3;
  Options mono;
  mono.output_mode = 1;
  mono.left_offset = 40;
  mono.reduction_algorithm = 1;
  mono.detail_level = 0;
  Options wrong_mode;
  wrong_mode.output_mode = 3;
  Options wrong_region;
  wrong_region.region_selection = 16;
  const Case cases[] = {
      {"defaults", Options{}, {picture}},
      {"half size, -e300 -p3 -i3", half, {"-m2", "-e300", "-p3", "-i3", picture}},
      {"mono, -o40 -s1 -i0", mono, {"-m1", "-o40", "-s1", "-i0", picture}},
      {"-m3 refused", wrong_mode, {"-m3", picture}},
      {"-j16 refused", wrong_region, {"-j16", picture}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ApiOutcome given = with_options(c.options, picture);
    const ApiOutcome parsed = with_arguments(c.arguments);
    EXPECT_EQ(given.exit_code, parsed.exit_code);
    EXPECT_EQ(given.out, parsed.out);
    for (int page = 0; page < 2; ++page) EXPECT_TRUE(given.pages[page] == parsed.pages[page]) << "page " << page;
  }
  EXPECT_EQ(with_options(wrong_mode, picture).exit_code, 2);
}

// As an argument, "-odd" would be an option and "/x" a DOS-style one; as the
// request's file name each is the picture's name, read here from memory.
TEST(RunOptions, TheGivenFileNameIsNeverAnOption) {
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  const auto bytes = std::make_shared<const std::vector<uint8_t>>(test::make_jpeg(recipe));
  for (const std::string name : {"-odd", "/x"}) {
    SCOPED_TRACE(name);
    RunRequest request;
    request.options = Options{};
    request.options->detail_level = 0;
    request.file_name = name;
    request.input = bytes;
    const ApiOutcome o = run_through_api(request);
    EXPECT_EQ(o.exit_code, 0);
    EXPECT_NE(o.out.find(test::sjis("ファイル名 = " + name + ".jpg\n")), std::string::npos) << o.out;
  }
}

}  // namespace
}  // namespace taviren
